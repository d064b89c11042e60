#include "syncsettings.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>

#include <qt6keychain/keychain.h>

namespace
{

template <class Job> void wait(Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

QString SyncSettings::fileOf(const QString &databasePath)
{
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
    ini.setValue(QStringLiteral("sync/url"), url.toString(QUrl::RemoveUserInfo));
    ini.setValue(QStringLiteral("sync/user"), user);
    ini.setValue(QStringLiteral("sync/enabled"), enabled);
    ini.setValue(QStringLiteral("sync/allowPlainHttp"), allowPlainHttp);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

namespace SyncPassword
{

QString service()
{
    return QStringLiteral("kqnotebook-sync");
}

QString keyOf(const QUrl &url, const QString &user)
{
    return user + u'@' + url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath).toString();
}

Answer read(const QUrl &url, const QString &user)
{
    QKeychain::ReadPasswordJob job(service());
    job.setAutoDelete(false);
    job.setKey(keyOf(url, user));
    wait(job);
    Answer answer;
    switch (job.error()) {
    case QKeychain::NoError:
        answer.password = job.textData();
        break;
    case QKeychain::EntryNotFound:
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        answer.noKeyring = true;
        answer.error = QStringLiteral("没有可用的钥匙环（Secret Service）");
        break;
    default:
        answer.noKeyring = true;
        answer.error = QStringLiteral("钥匙环没有回答: ") + job.errorString();
        break;
    }
    return answer;
}

QString write(const QUrl &url, const QString &user, const QString &password)
{
    QKeychain::WritePasswordJob job(service());
    job.setAutoDelete(false);
    job.setKey(keyOf(url, user));
    job.setTextData(password);
    wait(job);
    return job.error() == QKeychain::NoError
               ? QString()
               : QStringLiteral("密码没能存入钥匙环: ") + job.errorString();
}

} // namespace SyncPassword
