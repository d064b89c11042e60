// kqnotes pdf and kqnotes export: pages and exports of the notes from the terminal.
//   kqnotes [--data DIR] pdf FROM TO [--every-day] [--landscape] > FILE
//   kqnotes [--data DIR] export --format md|html [--from DATE] [--to DATE] DIR
// Both lay out text, which needs a GUI application; without a display it runs on the
// offscreen platform.

#include "datearg.h"
#include "fontsubstitutions.h"
#include "kqnotescli.h"
#include "notesexport.h"
#include "pagenotes.h"
#include "pdfexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace
{

using KqNotesCli::dateArgument;
using KqNotesCli::fail;
using KqNotesCli::nothing;

enum Exit { Done = 0, NothingFound = 1, Failed = 2 };

const char *const kUsage = "用法: kqnotes [--data 目录] pdf 起始日期 结束日期 [--every-day] "
                           "[--landscape] > 文件.pdf | export --format md|html "
                           "[--from 日期] [--to 日期] 目录";

// The read-only database, closed when the command ends.
struct Database {
    sqlite3 *db = nullptr;
    // The destructor runs on every return once a Database is declared. Each fail after open
    // therefore still closes the handle.
    ~Database() { PageNotes::close(db); }
};

std::optional<QString> open(Database &database, const QString &path)
{
    // A missing file is reported with its own message before openReadOnly is tried. Here the path
    // is shown as given.
    if (!QFileInfo(path).isFile()) return QStringLiteral("找不到笔记数据库 %1").arg(path);
    PageNotes::Opened opened = PageNotes::openReadOnly(path);
    if (!opened.db) return QStringLiteral("无法打开笔记数据库 %1：%2").arg(path, opened.error);
    database.db = opened.db;
    return std::nullopt;
}

int pdf(QStringList args, const QString &path)
{
    PdfExport::Range range;
    // Both flags are removed wherever they stand, and repeats count once. For example, "pdf
    // --landscape 2025-01-01 2025-01-31" works, and what remains must be exactly FROM and TO.
    range.everyDay = args.removeAll(QStringLiteral("--every-day")) > 0;
    if (args.removeAll(QStringLiteral("--landscape")) > 0)
        range.orientation = QPageLayout::Landscape;
    if (args.size() != 2) return fail(QString::fromUtf8(kUsage));
    QString problem;
    const std::optional<QDate> from = dateArgument(args[0], &problem);
    if (!from) return fail(problem);
    const std::optional<QDate> to = dateArgument(args[1], &problem);
    if (!to) return fail(problem);
    range.from = *from;
    range.to = *to;
    // Equal dates are accepted and give the week of that single day.
    if (range.to < range.from)
        return fail(QStringLiteral("结束日期 %1 早于起始日期 %2").arg(args[1], args[0]));
    // A PDF on a terminal is noise and no file.
    if (isatty(STDOUT_FILENO))
        return fail(QStringLiteral("请把输出重定向到文件：kqnotes pdf %1 %2 > 记事.pdf")
                        .arg(args[0], args[1]));

    Database database;
    if (std::optional<QString> problem = open(database, path)) return fail(*problem);
    const PageNotes::Read read = PageNotes::read(database.db, range.from, range.to);
    if (!read.ok()) return fail(QStringLiteral("读取失败：") + read.error);
    QFile out;
    // Wraps the C stdout stream in a QFile so that PdfExport writes to a QIODevice. The flush
    // below pushes the buffered pages out and catches a failed write.
    if (!out.open(stdout, QIODevice::WriteOnly)) return fail(out.errorString());
    const PdfExport::Result result = PdfExport::write(out, read.notes, range);
    if (!result.error.isEmpty()) return fail(QStringLiteral("写入 PDF 失败：") + result.error);
    if (!out.flush()) return fail(QStringLiteral("写入 PDF 失败：") + out.errorString());
    // Checked after writing. Whatever PdfExport produced is already on stdout when the status says
    // nothing was found.
    if (result.pages == 0)
        return nothing(QStringLiteral("%1 至 %2 没有记事").arg(args[0], args[1]));
    return Done;
}

int exportNotes(QStringList args, const QString &path)
{
    std::optional<NotesExport::Format> format;
    QDate from, to;
    QString folder;
    // The arguments may come in any order. --format, --from and --to each take the next argument
    // as their value, and a repeat replaces the earlier value. The first argument not starting
    // with "--" is the folder; a second one, or an unknown option, is a usage error.
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--format") || arg == QLatin1String("--from") ||
            arg == QLatin1String("--to")) {
            if (args.isEmpty()) return fail(QString::fromUtf8(kUsage));
            const QString value = args.takeFirst();
            if (arg == QLatin1String("--format")) {
                if (value == QLatin1String("md"))
                    format = NotesExport::Format::Markdown;
                else if (value == QLatin1String("html"))
                    format = NotesExport::Format::Html;
                else
                    return fail(QString::fromUtf8(kUsage));
                // Skips the date parsing below, which only --from and --to need.
                continue;
            }
            QString problem;
            const std::optional<QDate> date = dateArgument(value, &problem);
            if (!date) return fail(problem);
            (arg == QLatin1String("--from") ? from : to) = *date;
        } else if (folder.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            folder = arg;
        } else {
            return fail(QString::fromUtf8(kUsage));
        }
    }
    if (!format || folder.isEmpty()) return fail(QString::fromUtf8(kUsage));
    // Checked here only when both ends are given. A missing end is filled from the stored span
    // below, and the pair is checked again after that.
    if (from.isValid() && to.isValid() && to < from)
        return fail(QStringLiteral("结束日期早于起始日期"));

    Database database;
    if (std::optional<QString> problem = open(database, path)) return fail(*problem);
    QString error;
    const auto span = PageNotes::span(database.db, &error);
    const QString none = QStringLiteral("没有可导出的记事");
    // A nullopt span with no error text means there are no notes at all, which is reported as
    // nothing to export rather than as a failure.
    if (!span) return error.isEmpty() ? nothing(none) : fail(QStringLiteral("读取失败：") + error);
    // Missing ends become the first and last day with notes. For example, "--from 2030-01-01"
    // alone, on notes that end in 2025, gives to before from, which is reported as nothing to
    // export.
    if (!from.isValid()) from = span->first;
    if (!to.isValid()) to = span->second;
    if (to < from) return nothing(none);
    const NotesExport::Rendered rendered = NotesExport::render(database.db, *format, from, to);
    if (!rendered.error.isEmpty()) return fail(QStringLiteral("读取失败：") + rendered.error);
    if (rendered.years.isEmpty()) return nothing(none);
    const QStringList names = NotesExport::fileNames(*format, rendered);
    // Every year's file name is checked before anything is written. If even one already exists in
    // the folder, the export writes no files at all.
    const QStringList present = NotesExport::existing(folder, names);
    if (!present.isEmpty())
        return fail(QStringLiteral("%1 中已有 %2，没有导出（不覆盖已有的文件）")
                        .arg(QDir::toNativeSeparators(folder), present.join(QStringLiteral("、"))));
    if (const QString failed = NotesExport::save(folder, *format, rendered); !failed.isEmpty())
        return fail(failed);
    std::printf("%s\n", QStringLiteral("已导出 %1 天的记事（%2 个文件）到 %3")
                            .arg(rendered.days())
                            .arg(names.size())
                            .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()))
                            .toUtf8()
                            .constData());
    return Done;
}

// Whether the command line names one of these commands, skipping "--data DIR".
bool isExportCommand(int argc, char **argv)
{
    // Repeats run()'s --data handling on the raw argv, because this runs before any application
    // object exists. A "--data" with nothing after it moves i past argc and gives false.
    int i = 1;
    if (i < argc && qstrcmp(argv[i], "--data") == 0)
        i += 2;
    else if (i < argc && qstrncmp(argv[i], "--data=", 7) == 0)
        ++i;
    return i < argc && (qstrcmp(argv[i], "pdf") == 0 || qstrcmp(argv[i], "export") == 0);
}

} // namespace

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    // Only pdf and export get a QGuiApplication; every other command stays on QCoreApplication.
    if (!isExportCommand(argc, argv)) return std::make_unique<QCoreApplication>(argc, argv);
    // No window is ever shown: the offscreen platform needs no display and has the fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform's own notes (a missing runtime folder and the like) would break the one
    // line on stderr that a failure gives; the commands report what concerns the user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        // Every message below fatal is dropped. A fatal message is printed as one "kqnotes:" line
        // on stderr, and then the process aborts.
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "kqnotes: %s\n", text.toUtf8().constData());
            std::abort();
        }
    });
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    installFontSubstitutions();
    return app;
}

int runExportCommand(const QString &command, const QStringList &args, const QString &database)
{
    // Any command other than pdf goes to exportNotes, so callers must pass only pdf or export.
    return command == QLatin1String("pdf") ? pdf(args, database) : exportNotes(args, database);
}
