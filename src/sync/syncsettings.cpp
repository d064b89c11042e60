/*
 * Reads and writes the sync settings in an INI file named sync.ini in the database's own folder,
 * under the "sync" group. load gives both flags as off when their keys are missing, and save
 * reports whether the file was written without error.
 */
#include "syncsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString SyncSettings::fileOf(const QString &databasePath)
{
    // For example "/home/a/notes/kq.db" gives "/home/a/notes/sync.ini".
    return QFileInfo(databasePath).dir().filePath(QStringLiteral("sync.ini"));
}

SyncSettings SyncSettings::load(const QString &databasePath)
{
    const QSettings ini(fileOf(databasePath), QSettings::IniFormat);
    SyncSettings s;
    s.url = QUrl(ini.value(QStringLiteral("sync/url")).toString());
    s.user = ini.value(QStringLiteral("sync/user")).toString();
    s.enabled = ini.value(QStringLiteral("sync/enabled"), false).toBool();
    s.allowPlainHttp = ini.value(QStringLiteral("sync/allowPlainHttp"), false).toBool();
    return s;
}

bool SyncSettings::save(const QString &databasePath) const
{
    QSettings ini(fileOf(databasePath), QSettings::IniFormat);
    // User info is stripped from the URL, so a password typed into it never reaches the file.
    ini.setValue(QStringLiteral("sync/url"), url.toString(QUrl::RemoveUserInfo));
    ini.setValue(QStringLiteral("sync/user"), user);
    ini.setValue(QStringLiteral("sync/enabled"), enabled);
    ini.setValue(QStringLiteral("sync/allowPlainHttp"), allowPlainHttp);
    // sync() writes the file now, so the status checked next reflects this write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
