// kqnotes: the notes from the command line.
//   kqnotes [--data DIR] search TEXT...      matching days, newest first
//   kqnotes [--data DIR] show YYYY-MM-DD     the plain text of that day's note
//   kqnotes [--data DIR] history YYYY-MM-DD  the kept earlier versions of that day's note
//   kqnotes [--data DIR] backup              a backup now; prints its path
//   kqnotes [--data DIR] pdf FROM TO > FILE  the weeks of those days as PDF (kqnotes_export.cpp)
//   kqnotes [--data DIR] export --format md|html [--from DATE] [--to DATE] DIR
//   kqnotes [--data DIR] sync [--url URL --user NAME] [--password-file FILE]
//                                            one sync with the server (kqnotes_sync.cpp)
//   kqnotes [--data DIR] anniversaries | ics | remind   the kept days (kqnotes_anniversaries.cpp)
// Exit status: 0 found or done, 1 nothing found (said on stderr for show and history), 2 usage
// error or a database that cannot be opened or copied (one line on stderr, nothing on stdout).
// Reasons are in the window's words. The notes are only read (sync aside): the
// database is opened read-only and the notebook's single-instance lock is never taken, so it
// works while the notebook runs.
// Built twice: kqnotes reads the notes on Qt Core alone and hands every other command to
// kqnotes-full (KQ_NOTES_ALL_COMMANDS), the same program with pages, sync and kept days.

#include "datearg.h"
#include "kqnotescli.h"
#include "notebackup.h"
#include "notesdatabase.h"
#include "notesearch.h"
#include "notessql.h"
#include "notestore.h"
#include "noteversions.h"
#include "programfolder.h"
#include "textcount.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

#ifdef KQ_NOTES_ALL_COMMANDS
#include "kqnotes_anniversaries.h"

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);
int runExportCommand(const QString &command, const QStringList &args, const QString &database);
int SyncCommand(const QString &database, QStringList args);
#else
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}
#endif

namespace
{

using KqNotesCli::fail;
using KqNotesCli::nothing;

enum Exit { Found = 0, NotFound = 1, Failed = 2 };

const char *const kUsage = "用法: kqnotes [--data 目录] search 文字... | show YYYY-MM-DD | "
                           "history YYYY-MM-DD | backup | pdf 起始日期 结束日期 > 文件.pdf | "
                           "export --format md|html [--from 日期] [--to 日期] 目录 | "
                           "sync [--url 地址 --user 用户名] [--password-file 文件] | "
                           "anniversaries [年] | anniversaries add 名称 ... | ics | remind";
const char *const kHelp =
    "用法: kqnotes [--data 目录] 命令\n"
    "\n"
    "  search 文字...        含有这些文字的日子，新的在前：日期、制表符、匹配的那一行\n"
    "  show YYYY-MM-DD       这一天的记事（星期日的记事在星期六之下）\n"
    "  history YYYY-MM-DD    这一天记事保留的历史版本：时间、字数、第一行\n"
    "  backup                立即备份，输出备份文件的路径\n"
    "  pdf 起始日期 结束日期  这些日子所在各周的打印页，PDF 写到标准输出\n"
    "                        （--every-day 没有记事的日子也印，--landscape 横向）\n"
    "  export --format md|html [--from 日期] [--to 日期] 文件夹\n"
    "                        把记事按年导出为 Markdown 或 HTML，不覆盖已有的文件\n"
    "  sync [--url 地址 --user 用户名] [--password-file 文件]\n"
    "                        与同步服务器同步一次：上传 N 天，下载 M 天，合并 K 天\n"
    "  anniversaries [年] | anniversaries add 名称 ... | ics | remind   纪念日（见 man kqnotes）\n"
    "\n"
    "  --data 目录           使用这个数据文件夹（其中有 UserData.db）\n"
    "  -h, --help            显示本说明\n"
    "\n"
    "退出状态: 0 找到或完成；1 没有找到；2 用法错误或数据库无法打开（原因写在标准错误输出）。\n"
    "详见 man kqnotes。\n";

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

// The key of the note a day shows: Sunday's note is Saturday's. *problem says what is wrong
// with a text that is no date.
std::optional<QString> keyOfDay(const QString &text, QString *problem)
{
    const std::optional<QDate> date = KqNotesCli::dateArgument(text, problem);
    if (!date) return std::nullopt;
    const QDate shown = date->dayOfWeek() == Qt::Sunday ? date->addDays(-1) : *date;
    return shown.toString(QStringLiteral("yyyyMMdd"));
}

// Why the database file cannot be reached. A folder on the way that may not be searched hides
// the file as well as a missing one does; the two are told apart.
std::optional<QString> unreachable(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isFile()) {
        if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
            return QStringLiteral("没有权限读取笔记数据库 %1").arg(shown);
        return std::nullopt;
    }
    for (QDir folder = QFileInfo(path).absoluteDir();;
         folder.setPath(QFileInfo(folder.absolutePath()).absolutePath())) {
        const QString at = folder.absolutePath();
        if (QFileInfo(at).isDir()) {
            if (::access(QFile::encodeName(at).constData(), R_OK | X_OK) != 0)
                return QStringLiteral("没有权限读取文件夹 %1").arg(QDir::toNativeSeparators(at));
            break;
        }
        if (folder.isRoot()) break;
    }
    return QStringLiteral("找不到笔记数据库 %1").arg(shown);
}

std::optional<QString> openReadOnly(NotesDatabase &db, const QString &path)
{
    if (std::optional<QString> problem = unreachable(path)) return problem;
    if (const NotesError error =
            db.open(path, NotesDatabase::Mode::ReadOnly, NotesDatabase::OneThread))
        return QStringLiteral("无法打开笔记数据库 %1：%2")
            .arg(QDir::toNativeSeparators(path),
                 StoreErrorReason(error, QFileInfo(path).absolutePath()));
    return std::nullopt;
}

int search(NotesDatabase &db, const QStringList &words)
{
    const TNoteSearch::Lines result = TNoteSearch(db).findLines(words.join(u' '));
    if (!result.ok)
        return fail(QStringLiteral("查找失败：") + StoreErrorReason(result.error, QString()));
    // Thousands of lines for a common word: written as one block.
    std::fwrite(result.text.constData(), 1, size_t(result.text.size()), stdout);
    return result.count == 0 ? NotFound : Found;
}

int show(NotesDatabase &db, const QString &key, const QString &day)
{
    SqlStatement query(db.handle(), "select ContentBak from tb_NewKQ where YearMonthStr = ? "
                                    "order by rowid limit 1");
    query.bind(1, key);
    QString text = query.next() ? query.text(0) : QString();
    if (query.error())
        return fail(QStringLiteral("读取失败：") + StoreErrorReason(query.error(), QString()));
    if (TNoteSearch::isBlank(text)) return nothing(QStringLiteral("%1 没有记事").arg(day));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n')) text.chop(1);
    print(text);
    return Found;
}

int history(NotesDatabase &db, const QString &key, const QString &day)
{
    NotesError error;
    const std::optional<QList<TNoteVersions::Version>> versions =
        TNoteVersions::list(db, key, &error);
    if (!versions) return fail(QStringLiteral("读取失败：") + StoreErrorReason(error, QString()));
    if (versions->isEmpty()) return nothing(QStringLiteral("%1 的记事没有历史版本").arg(day));
    for (const TNoteVersions::Version &v : *versions)
        print(v.savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\t' +
              QString::number(CharacterCount(v.plainText)) + u'\t' + oneLine(v.firstLine()));
    return Found;
}

#ifndef KQ_NOTES_ALL_COMMANDS
char **g_argv = nullptr;

// Replaces this process with kqnotes-full and the same arguments: beside kqnotes in a program
// folder, in its own folder once installed.
int runAllCommands()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &folder :
         {here, QDir(here).filePath(QStringLiteral(KQ_NOTES_FULL_FROM_BIN))}) {
        const QByteArray program =
            QFile::encodeName(QDir(folder).filePath(QStringLiteral("kqnotes-full")));
        if (::access(program.constData(), X_OK) != 0) continue;
        std::fflush(stdout);
        ::execv(program.constData(), g_argv);
        return fail(
            QStringLiteral("无法运行 %1：%2")
                .arg(QFile::decodeName(program), QString::fromLocal8Bit(std::strerror(errno))));
    }
    return fail(QStringLiteral("找不到 kqnotes-full，kqnotes 的安装不完整"));
}
#endif

int run(QStringList args)
{
    if (args.size() == 1 &&
        (args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help"))) {
        std::fputs(kHelp, stdout);
        return Found;
    }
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
#ifdef KQ_NOTES_ALL_COMMANDS
    if (const std::optional<int> status = RunAnniversaryCommand(command, args, database))
        return *status;

    if (command == QLatin1String("pdf") || command == QLatin1String("export"))
        return runExportCommand(command, args, database);
#else
    if (command != QLatin1String("search") && command != QLatin1String("show") &&
        command != QLatin1String("history") && command != QLatin1String("backup"))
        return runAllCommands();
#endif
    std::optional<QString> key;
    if (command == QLatin1String("search")) {
        if (TNoteSearch::words(args.join(u' ')).isEmpty()) return fail(QString::fromUtf8(kUsage));
    } else if (command == QLatin1String("show") || command == QLatin1String("history")) {
        if (args.size() != 1) return fail(QString::fromUtf8(kUsage));
        QString problem;
        key = keyOfDay(args.first(), &problem);
        if (!key) return fail(problem);
    } else if (command == QLatin1String("backup")) {
        if (!args.isEmpty()) return fail(QString::fromUtf8(kUsage));
        if (std::optional<QString> problem = unreachable(database)) return fail(*problem);
        // A backup holds every note: in an installed notebook it is the owner's alone, as the
        // notebook's own are.
        if (dataFolder.isEmpty()) ProgramFolder::protectNotes(ProgramFolder::dataLocation());
        // Only a notes database is copied: an empty or foreign file is refused.
        const TNoteBackup::Result made =
            TNoteBackup::make(database, QDateTime::currentDateTime(), TNoteBackup::Kind::Manual);
        if (!made.ok)
            return fail(QStringLiteral("备份失败：") +
                        StoreErrorReason(made.error, QFileInfo(database).absolutePath()));
        print(made.path);
        return Found;
#ifdef KQ_NOTES_ALL_COMMANDS
    } else if (command == QLatin1String("sync")) {
        return SyncCommand(database, args);
#endif
    } else {
        return fail(QString::fromUtf8(kUsage));
    }

    NotesDatabase db;
    if (std::optional<QString> problem = openReadOnly(db, database)) return fail(*problem);
    if (command == QLatin1String("search")) return search(db, args);
    if (command == QLatin1String("show")) return show(db, *key, args.first());
    return history(db, *key, args.first());
}

} // namespace

int main(int argc, char *argv[])
{
#ifndef KQ_NOTES_ALL_COMMANDS
    g_argv = argv;
#endif
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    const int status = run(app->arguments().mid(1));
    // Lines that did not reach their file (a full disk) are no answer.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(
            QStringLiteral("无法写出结果：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return status;
}
