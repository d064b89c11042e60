// kqnotes sync: one run of the sync with the notebook's settings, for scripts and cron. The
// password comes from the keyring or from a file, never from the command line.

#include "kqnotescli.h"
#include "notebackup.h"
#include "notesdatabase.h"
#include "notestore.h"
#include "syncengine.h"
#include "syncsettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace
{

using KqNotesCli::fail;

// The notebook may be in the middle of a run: waited for, up to this long.
constexpr int kLockWaitMs = 5 * 60 * 1000;

// The sync tables are a schema step: a database last opened by an older notebook gets it here.
std::optional<QString> upgrade(const QString &database)
{
    NotesDatabase db;
    const NotesError error = db.open(database, NotesDatabase::Mode::ReadWrite);
    if (error) return StoreErrorReason(error, QFileInfo(database).absolutePath());
    if (db.migrationError())
        return StoreErrorReason(db.migrationError(), QFileInfo(database).absolutePath());
    return std::nullopt;
}

} // namespace

int SyncCommand(const QString &database, QStringList args)
{
    const QString usage =
        QStringLiteral("用法: kqnotes [--data 目录] sync [--url 地址 --user 用户名] "
                       "[--password-file 文件]");
    SyncSettings settings = SyncSettings::load(database);
    QString passwordFile;
    bool changed = false;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (args.isEmpty()) return fail(usage);
        const QString value = args.takeFirst();
        if (option == QLatin1String("--url")) {
            settings.url = QUrl(value);
            if (!settings.url.isValid() || settings.url.host().isEmpty())
                return fail(QStringLiteral("服务器地址无效: ") + value);
            changed = true;
        } else if (option == QLatin1String("--user")) {
            settings.user = value;
            changed = true;
        } else if (option == QLatin1String("--password-file")) {
            passwordFile = value;
        } else {
            return fail(usage);
        }
    }
    if (!QFileInfo(database).isFile())
        return fail(QStringLiteral("找不到笔记数据库 %1").arg(database));
    if (settings.url.isEmpty())
        return fail(QStringLiteral("还没有设置同步服务器：请用 --url 和 --user 给出"));
    if (changed && !settings.save(database))
        return fail(QStringLiteral("同步设置没能保存到 %1").arg(SyncSettings::fileOf(database)));

    QString password;
    if (!passwordFile.isEmpty()) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("无法读取密码文件 %1").arg(passwordFile));
        password = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
    } else {
        const SyncPassword::Answer answer = SyncPassword::read(settings.url, settings.user);
        if (!answer.password)
            return fail(answer.noKeyring
                            ? answer.error + QStringLiteral("：请用 --password-file 给出密码")
                            : QStringLiteral("钥匙环里没有这个账户的密码：请用 --password-file "
                                             "给出，或在记事本的同步设置中保存"));
        password = *answer.password;
    }
    if (std::optional<QString> error = upgrade(database))
        return fail(QStringLiteral("无法打开笔记数据库 %1: %2").arg(database, *error));

    SyncOptions options;
    options.databasePath = database;
    options.collection = settings.url;
    options.user = settings.user;
    options.password = password;
    options.allowPlainHttp = settings.allowPlainHttp;
    options.lockWaitMs = kLockWaitMs;
    options.backup = [](const QString &path) -> std::optional<QString> {
        const TNoteBackup::Result made =
            TNoteBackup::make(path, QDateTime::currentDateTime(), TNoteBackup::Kind::BeforeSync);
        if (made.ok) return std::nullopt;
        return StoreErrorReason(made.error, QFileInfo(path).absolutePath());
    };
    // Nobody to ask: the days stay here and go up again; the question is told on stderr.
    options.confirm = [](const QString &question) {
        std::fprintf(stderr, "kqnotes: %s（未清空，已重新上传）\n", question.toUtf8().constData());
        return false;
    };
    const SyncReport report = SyncEngine::run(options);
    if (!report.ok()) return fail(report.error);
    std::fputs((report.summary() + u'\n').toUtf8().constData(), stdout);
    return 0;
}
