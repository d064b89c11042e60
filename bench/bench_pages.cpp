// Pages and exports on a 20-year notebook (7,305 days, about 2 KB of mixed Chinese and Latin
// text each, with bold, italic and coloured lines as the note box writes them): the PDF of one
// year, and Markdown and HTML of all 20 years. Besides the whole run each benchmark reports
// its longest step (a week of the PDF, a month of the exports), the part that must stay short
// where it runs on the window's thread.

#include "benchmain.h"
#include "notesexport.h"
#include "notesschema.h"
#include "pagenotes.h"
#include "pdfexport.h"
#include "rtfcodec.h"

#include "fontsubstitutions.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace
{

// Twenty years from 2006-01-01: 20 × 365 plus the five leap days of 2008, 2012, 2016, 2020 and
// 2024 gives 7,305, so the last day, kFirstDay.addDays(7304), is 2025-12-31, the year the PDF
// benchmark prints.
constexpr int kDays = 7305;
const QDate kFirstDay(2006, 1, 1);

const QStringList kChinese{
    QStringLiteral("今天下午三点开会"),     QStringLiteral("讨论本周的工作报告"),
    QStringLiteral("给客户打电话确认订单"), QStringLiteral("整理项目文档"),
    QStringLiteral("去银行办理业务"),       QStringLiteral("晚上和家人吃饭"),
    QStringLiteral("复习英语单词"),         QStringLiteral("准备下周的演示材料")};
const QStringList kLatin{QStringLiteral("meeting"), QStringLiteral("Weekly report"),
                         QStringLiteral("call Li at 15:00"), QStringLiteral("deploy v2.3")};

// A note of about `bytes` of UTF-8, lines of about 40 characters, every third line bold,
// italic or red.
std::pair<QByteArray, QString> note(QRandomGenerator &random, int bytes)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    int size = 0, line = 0, lines = 0;
    QTextCharFormat format;
    while (size < bytes) {
        // One piece in three, on average, is a Latin phrase followed by a space. The others are
        // Chinese phrases followed by a full-width comma.
        const bool latin = random.bounded(3) == 0;
        const QString piece = (latin ? kLatin[random.bounded(kLatin.size())]
                                     : kChinese[random.bounded(kChinese.size())]) +
                              (latin ? QStringLiteral(" ") : QStringLiteral("，"));
        cursor.insertText(piece, format);
        // size counts UTF-8 bytes, so each Chinese character adds three, while line counts UTF-16
        // units. A line therefore breaks once it passes 40 characters, whatever the script. The
        // loop stops when size reaches bytes, so a note overshoots by at most one piece.
        size += int(piece.toUtf8().size());
        line += int(piece.size());
        if (line > 40) {
            cursor.insertBlock();
            line = 0;
            format = QTextCharFormat();
            switch (++lines % 9) {
            case 3:
                format.setFontWeight(QFont::Bold);
                break;
            case 6:
                format.setFontItalic(true);
                break;
            case 8:
                format.setForeground(QColor(0xc0, 0x20, 0x20));
                break;
            }
        }
    }
    // The RTF goes to Content and the plain text to ContentBak, as bound below. The plain text's
    // paragraph breaks, "\n" in toPlainText, are turned into "\r\n".
    return {Rtf::write(doc), doc.toPlainText().replace(u'\n', QStringLiteral("\r\n"))};
}

struct Notebook {
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    Notebook()
    {
        const QString path = dir.filePath(QStringLiteral("UserData.db"));
        sqlite3_open(path.toUtf8().constData(), &db);
        const QList<TNotesSchema::Step> steps = TNotesSchema::parse(TNotesSchema::builtInScript());
        sqlite3_exec(db, steps.first().sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        // One transaction around all the inserts, so the thousands of rows are committed once
        // rather than each on its own.
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(
            db, "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) values (?, ?, ?)", -1,
            &insert, nullptr);
        // A fixed seed, so every run and every process builds the same notes and the timings stay
        // comparable.
        QRandomGenerator random(7305);
        for (int d = 0; d < kDays; ++d) {
            const QDate day = kFirstDay.addDays(d);
            // Sundays get no row, so six days in seven hold a note.
            if (day.dayOfWeek() == Qt::Sunday) continue;
            const auto [rtf, plain] = note(random, 2048);
            const QByteArray key = day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            const QByteArray text = plain.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes. key, rtf and text are destroyed at the
            // end of each pass, before the next bind.
            sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, rtf.constData(), int(rtf.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // Resetting lets the same prepared statement run again for the next day; the new binds
            // replace the old values.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    ~Notebook() { sqlite3_close(db); }
};

Notebook &notebook()
{
    // A function-local static: the database is built on the first call only and shared by all
    // three benchmarks. Each calls it before its timed loop, so the build is never timed.
    static Notebook n;
    return n;
}

// The longest gap between two progress calls, in milliseconds.
struct Steps {
    QElapsedTimer timer;
    double longest = 0;
    void start() { timer.start(); }
    bool step()
    {
        // Nanoseconds divided by 1e6 gives milliseconds. The first gap runs from start() to the
        // first progress call. longest is never reset, so the reported value is the maximum over
        // every iteration.
        longest = std::max(longest, timer.nsecsElapsed() / 1e6);
        timer.restart();
        return true;
    }
};

void BM_PdfOfAYear(benchmark::State &state)
{
    sqlite3 *db = notebook().db;
    const PdfExport::Range range{QDate(2025, 1, 1), QDate(2025, 12, 31)};
    PdfExport::Result result;
    Steps steps;
    qint64 bytes = 0;
    for (auto _ : state) {
        // The read is inside the loop, so the total time includes it. steps.start() comes after
        // it, so the longest-week figure does not.
        const PageNotes::Read read = PageNotes::read(db, range.from, range.to);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        steps.start();
        result = PdfExport::write(out, read.notes, range, [&](int, int) { return steps.step(); });
        bytes = out.size();
    }
    state.counters["days"] = result.days;
    state.counters["pages"] = result.pages;
    state.counters["MB"] = bytes / 1e6;
    state.counters["longest_week_ms"] = steps.longest;
}
BENCHMARK(BM_PdfOfAYear)->Unit(benchmark::kMillisecond)->Iterations(3);

void exportOf20Years(benchmark::State &state, NotesExport::Format format)
{
    sqlite3 *db = notebook().db;
    const auto span = PageNotes::span(db);
    NotesExport::Rendered rendered;
    Steps steps;
    for (auto _ : state) {
        // A fresh temporary folder each iteration, removed when it goes out of scope, so the saved
        // files never pile up between runs.
        QTemporaryDir out;
        steps.start();
        rendered = NotesExport::render(db, format, span->first, span->second,
                                       [&](int, int) { return steps.step(); });
        NotesExport::save(out.path(), format, rendered);
    }
    // Both counters come from the last iteration's rendering and from the longest gap across all
    // iterations.
    state.counters["days"] = rendered.days();
    state.counters["longest_month_ms"] = steps.longest;
}

void BM_MarkdownOf20Years(benchmark::State &state)
{
    exportOf20Years(state, NotesExport::Format::Markdown);
}
BENCHMARK(BM_MarkdownOf20Years)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HtmlOf20Years(benchmark::State &state)
{
    exportOf20Years(state, NotesExport::Format::Html);
}
BENCHMARK(BM_HtmlOf20Years)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv, installFontSubstitutions);
}
