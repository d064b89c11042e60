// kqnotes: the notes from the command line.
//   kqnotes [--data DIR] search TEXT...      matching days, newest first
//   kqnotes [--data DIR] show YYYY-MM-DD     the plain text of that day's note
//   kqnotes [--data DIR] history YYYY-MM-DD  the kept earlier versions of that day's note
//   kqnotes [--data DIR] backup              a backup now; prints its path
//   kqnotes [--data DIR] anniversaries | ics | remind   the kept days (kqnotes_anniversaries.cpp)
// Exit status: 0 found or done, 1 nothing found, 2 usage error or a database that cannot be
// opened or copied (one line on stderr, nothing on stdout). The notes are only read: the
// database is opened read-only and the notebook's single-instance lock is never taken, so it
// works while the notebook runs.

#include "kqnotes_anniversaries.h"
#include "notebackup.h"
#include "notesconnection.h"
#include "notesearch.h"
#include "noteversions.h"
#include "programfolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <optional>

namespace
{

enum Exit { Found = 0, NotFound = 1, Failed = 2 };

const char *const kUsage = "用法: kqnotes [--data 目录] search 文字... | show YYYY-MM-DD | "
                           "history YYYY-MM-DD | backup | anniversaries [年] | anniversaries add "
                           "名称 ... | ics [--years N] [--holidays 年...] | remind";
const QString kConnection = QStringLiteral("kqnotes");

int fail(const QString &reason)
{
    std::fprintf(stderr, "kqnotes: %s\n", reason.toUtf8().constData());
    return Failed;
}

void print(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return text;
}

// The key of the note a day shows: Sunday's note is Saturday's.
std::optional<QString> keyOfDay(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || text.size() != 10) return std::nullopt;
    const QDate shown = date.dayOfWeek() == Qt::Sunday ? date.addDays(-1) : date;
    return shown.toString(QStringLiteral("yyyyMMdd"));
}

std::optional<QString> openReadOnly(const QString &path)
{
    if (!QFileInfo(path).isFile()) return QStringLiteral("找不到笔记数据库 %1").arg(path);
    if (std::optional<QString> error = NotesConnection::openReadOnly(kConnection, path))
        return QStringLiteral("无法打开笔记数据库 %1: %2").arg(path, *error);
    return std::nullopt;
}

int search(const QStringList &words)
{
    const TNoteSearch::Result result = TNoteSearch(kConnection).find(words.join(u' '));
    if (!result.ok) return fail(QStringLiteral("查找失败: ") + result.error);
    for (const TNoteSearch::Hit &hit : result.hits)
        print(hit.date.toString(QStringLiteral("yyyy-MM-dd")) + u'\t' + oneLine(hit.snippet));
    return result.hits.isEmpty() ? NotFound : Found;
}

int show(const QString &key)
{
    QSqlQuery query(QSqlDatabase::database(kConnection, false));
    query.prepare(QStringLiteral(
        "select ContentBak from tb_NewKQ where YearMonthStr = ? order by rowid limit 1"));
    query.bindValue(0, key);
    if (!query.exec()) return fail(QStringLiteral("读取失败: ") + query.lastError().text());
    if (!query.next()) return NotFound;
    QString text = query.value(0).toString();
    if (TNoteSearch::isBlank(text)) return NotFound;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n')) text.chop(1);
    print(text);
    return Found;
}

int history(const QString &key)
{
    QString error;
    const std::optional<QList<TNoteVersions::Version>> versions =
        TNoteVersions::list(QSqlDatabase::database(kConnection, false), key, &error);
    if (!versions) return fail(QStringLiteral("读取失败: ") + error);
    for (const TNoteVersions::Version &v : *versions)
        print(v.savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\t' +
              QString::number(v.size()) + u'\t' + oneLine(v.firstLine()));
    return versions->isEmpty() ? NotFound : Found;
}

int run(QStringList args)
{
    QString dataFolder;
    if (!args.isEmpty() && args.first() == QLatin1String("--data")) {
        if (args.size() < 2) return fail(QString::fromUtf8(kUsage));
        dataFolder = args[1];
        args = args.mid(2);
    } else if (!args.isEmpty() && args.first().startsWith(QLatin1String("--data="))) {
        dataFolder = args.first().mid(7);
        args = args.mid(1);
    }
    const QString database = dataFolder.isEmpty()
                                 ? ProgramFolder::path(QStringLiteral("Data/UserData.db"))
                                 : QDir(dataFolder).absoluteFilePath(QStringLiteral("UserData.db"));
    if (args.isEmpty()) return fail(QString::fromUtf8(kUsage));
    const QString command = args.takeFirst();
    if (const std::optional<int> status = RunAnniversaryCommand(command, args, database))
        return *status;

    std::optional<QString> key;
    if (command == QLatin1String("search")) {
        if (TNoteSearch::words(args.join(u' ')).isEmpty()) return fail(QString::fromUtf8(kUsage));
    } else if (command == QLatin1String("show") || command == QLatin1String("history")) {
        if (args.size() != 1) return fail(QString::fromUtf8(kUsage));
        key = keyOfDay(args.first());
        if (!key) return fail(QStringLiteral("日期无效: %1 (应为 YYYY-MM-DD)").arg(args.first()));
    } else if (command == QLatin1String("backup")) {
        if (!args.isEmpty()) return fail(QString::fromUtf8(kUsage));
        if (!QFileInfo(database).isFile())
            return fail(QStringLiteral("找不到笔记数据库 %1").arg(database));
        const TNoteBackup::Result made = TNoteBackup::make(database, QDateTime::currentDateTime());
        if (!made.ok) return fail(QStringLiteral("备份失败: ") + made.error);
        print(made.path);
        return Found;
    } else {
        return fail(QString::fromUtf8(kUsage));
    }

    if (std::optional<QString> problem = openReadOnly(database)) return fail(*problem);
    if (command == QLatin1String("search")) return search(args);
    if (command == QLatin1String("show")) return show(*key);
    return history(*key);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int status = run(app.arguments().mid(1));
    NotesConnection::close(kConnection);
    return status;
}
