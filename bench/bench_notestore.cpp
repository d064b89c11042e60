// The cost of one keystroke's save, of a click on another day in the calendar, and the
// start-up time to the first shown window.
//   bench_notestore                        all benchmarks
//   bench_notestore --startup-child DIR T  (internal) start the notebook in DIR, report the
//                                          time from T (CLOCK_MONOTONIC ns) to its first paint

#include "chncalendar.h"
#include "mainfrm.h"
#include "notebookapp.h"
#include "notesdatabase.h"
#include "notessql.h"
#include "programfolder.h"
#include "rtfcodec.h"
#include "weeklist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString programFolderWithDatabase(QTemporaryDir &dir)
{
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    // The empty database the build makes, beside bench/ in the build folder.
    QFile::copy(QCoreApplication::applicationDirPath() +
                    QStringLiteral("/../data/pristine/UserData.db"),
                dir.filePath(QStringLiteral("Data/UserData.db")));
    return dir.path();
}

// About `bytes` of UTF-8 text in runs of Chinese and Latin text, every fourth run red and
// bold, in paragraphs of some 40 characters.
void fillBox(TNoteBox *box, int bytes)
{
    box->clear();
    QTextCursor cursor(box->document());
    QTextCharFormat plain, marked;
    marked.setForeground(QColor(255, 0, 0));
    marked.setFontWeight(QFont::Bold);
    const QString chinese = QStringLiteral("今天下午三点开会讨论周报");
    const QString latin = QStringLiteral("meeting 15:00 ");
    int written = 0, run = 0, column = 0;
    while (written < bytes) {
        const QString &text = run % 2 ? latin : chinese;
        cursor.insertText(text, run % 4 == 3 ? marked : plain);
        written += text.toUtf8().size();
        column += text.size();
        if (column > 40) {
            cursor.insertBlock();
            column = 0;
        }
        ++run;
    }
}

struct SaveFixture {
    QTemporaryDir dir;
    std::unique_ptr<TNotebookApp> app;
    TMainFrm *frm = nullptr;

    SaveFixture(int bytes, const char *synchronous)
    {
        ProgramFolder::setRoot(programFolderWithDatabase(dir));
        app = std::make_unique<TNotebookApp>();
        if (app->start() != TNotebookApp::Outcome::Running) return;
        frm = app->MainFrm();
        // Filled after the first show (its calendar change reloads the week) with the
        // documents' change signals blocked, so that the filling itself saves nothing.
        frm->show();
        QCoreApplication::processEvents();
        for (int n = 1; n <= 6; ++n) {
            const QSignalBlocker quiet(frm->redt(n)->document());
            fillBox(frm->redt(n), bytes);
        }
        execSql(app->notes()->handle(), QByteArray("pragma synchronous = ") + synchronous);
        frm->SaveWeekNotes(); // the rows exist from here on, as after the first keystroke
    }
    ~SaveFixture()
    {
        app.reset();
        ProgramFolder::setRoot({});
    }
};

void reportPercentiles(benchmark::State &state, std::vector<double> &ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
}

// One keystroke's save of a week whose rows exist: the changed box's RTF capture, its select
// and update.
void saveWeek(benchmark::State &state, const char *synchronous)
{
    SaveFixture fixture(int(state.range(0)), synchronous);
    if (!fixture.frm) {
        state.SkipWithError("the notebook did not start");
        return;
    }
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        // A keystroke's worth of change, so that every save writes new content.
        // The box's change event runs the save, as typing does; the insertion itself is timed
        // with it.
        TNoteBox *box = fixture.frm->redt(i % 6 + 1);
        const auto start = std::chrono::steady_clock::now();
        QTextCursor(box->document()).insertText(QStringLiteral("字"));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
        ++i;
    }
    if (!fixture.frm->storeNotice().isEmpty()) state.SkipWithError("a save failed");
    reportPercentiles(state, ms);
    state.counters["rtf_bytes_per_box"] = double(fixture.frm->redt(1)->saveDocument().size());
}

void BM_SaveWeekNotes_Normal(benchmark::State &state)
{
    saveWeek(state, "NORMAL");
}
void BM_SaveWeekNotes_Full(benchmark::State &state)
{
    saveWeek(state, "FULL");
}
// The RTF capture of the six boxes alone, the part of a save outside the database.
void BM_CaptureWeek(benchmark::State &state)
{
    SaveFixture fixture(int(state.range(0)), "FULL");
    if (!fixture.frm) {
        state.SkipWithError("the notebook did not start");
        return;
    }
    for (auto _ : state)
        for (int n = 1; n <= 6; ++n)
            benchmark::DoNotOptimize(fixture.frm->redt(n)->saveDocument());
}
BENCHMARK(BM_CaptureWeek)->Arg(2048)->Arg(51200)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SaveWeekNotes_Normal)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWeekNotes_Full)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);

// The same keystrokes with saving off: the insertion and layout alone, which the saves above
// include.
void BM_TypeWithoutSave(benchmark::State &state)
{
    SaveFixture fixture(int(state.range(0)), "FULL");
    if (!fixture.frm) {
        state.SkipWithError("the notebook did not start");
        return;
    }
    std::vector<double> ms;
    int i = 0;
    fixture.frm->session().setActive(false);
    for (auto _ : state) {
        TNoteBox *box = fixture.frm->redt(i % 6 + 1);
        const auto start = std::chrono::steady_clock::now();
        QTextCursor(box->document()).insertText(QStringLiteral("字"));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
        ++i;
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_TypeWithoutSave)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);

// A week of six long notes of about 250 KB of RTF each: 30,000 formatting runs, either all in
// one paragraph or in paragraphs of 40 runs. Measured from the week's load to the boxes laid
// out and painted.
QByteArray longNote(int runs, int runsPerParagraph)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat plain, marked;
    marked.setForeground(QColor(255, 0, 0));
    marked.setFontWeight(QFont::Bold);
    for (int run = 0; run < runs; ++run) {
        if (runsPerParagraph && run && run % runsPerParagraph == 0) cursor.insertBlock();
        cursor.insertText(QStringLiteral("a"), run % 2 ? marked : plain);
    }
    return Rtf::write(doc);
}

// Starts the notebook on the program folder set and shows its window; null, with the
// benchmark skipped, when it did not start.
TMainFrm *startShown(std::unique_ptr<TNotebookApp> &app, benchmark::State &state)
{
    app = std::make_unique<TNotebookApp>();
    if (app->start() != TNotebookApp::Outcome::Running) {
        state.SkipWithError("the notebook did not start");
        return nullptr;
    }
    TMainFrm *frm = app->MainFrm();
    frm->show();
    QCoreApplication::processEvents();
    return frm;
}

void BM_LoadLongWeek(benchmark::State &state)
{
    QTemporaryDir dir;
    ProgramFolder::setRoot(programFolderWithDatabase(dir));
    const QByteArray note = longNote(int(state.range(0)), int(state.range(1)));
    {
        NotesDatabase db;
        db.open(dir.filePath(QStringLiteral("Data/UserData.db")), NotesDatabase::Mode::ReadWrite,
                NotesDatabase::KeepSchema);
        SqlStatement insert(db.handle(),
                            "insert into tb_NewKQ(YearMonthStr, Content) values(?, ?)");
        for (const char *key :
             {"20110627", "20110628", "20110629", "20110630", "20110701", "20110702"})
            insert.bind(1, QString::fromLatin1(key)).bindBlob(2, note).run();
    }
    std::unique_ptr<TNotebookApp> app;
    TMainFrm *frm = startShown(app, state);
    if (!frm) return;
    const double week = ValueOfDate(QDate(2011, 6, 29));
    const double other = ValueOfDate(QDate(2011, 6, 20));
    std::vector<double> ms;
    for (auto _ : state) {
        frm->LoadWeekNotes(other);
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        frm->LoadWeekNotes(week);
        benchmark::DoNotOptimize(frm->grab());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    // A refused note leaves its box empty and says so in the notice.
    const bool refused = !frm->storeNotice().isEmpty();
    if (frm->redt(1)->toPlainText().isEmpty() && !refused)
        state.SkipWithError("the notes did not load");
    state.counters["refused"] = refused;
    reportPercentiles(state, ms);
    state.counters["rtf_bytes_per_note"] = double(note.size());
    app.reset();
    ProgramFolder::setRoot({});
}
BENCHMARK(BM_LoadLongWeek)
    ->Args({30000, 0})
    ->Args({30000, 40})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A click on another day of the calendar within the shown week, with the calendar's paint: in
// the same month its marks stay; across a month's end the new month's note days are read. A
// note on every other day of the year.
void BM_ChooseDay(benchmark::State &state)
{
    QTemporaryDir dir;
    ProgramFolder::setRoot(programFolderWithDatabase(dir));
    {
        NotesDatabase db;
        db.open(dir.filePath(QStringLiteral("Data/UserData.db")), NotesDatabase::Mode::ReadWrite,
                NotesDatabase::KeepSchema);
        SqlStatement insert(db.handle(), "insert into tb_NewKQ(YearMonthStr, Content, ContentBak) "
                                         "values(?, 'x', 'x')");
        for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(2))
            insert.bind(1, day.toString(QStringLiteral("yyyyMMdd"))).run();
    }
    std::unique_ptr<TNotebookApp> app;
    TMainFrm *frm = startShown(app, state);
    if (!frm) return;
    // 2026-06-30 is a Tuesday: the week runs into July.
    const bool otherMonth = state.range(0) != 0;
    const double days[2] = {ValueOfDate(QDate(2026, 6, otherMonth ? 30 : 29)),
                            ValueOfDate(otherMonth ? QDate(2026, 7, 1) : QDate(2026, 6, 30))};
    frm->chnRili()->setDateTime(days[1]);
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frm->chnRili()->setDateTime(days[i++ % 2]);
        frm->chnRili()->repaint();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    reportPercentiles(state, ms);
    app.reset();
    ProgramFolder::setRoot({});
}
BENCHMARK(BM_ChooseDay)
    ->ArgName("other_month")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// From the process start to the first paint of the main window, in a fresh process each time
// (the database already holds a week of notes).
void BM_StartUp(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = programFolderWithDatabase(dir);
    std::vector<double> ms;
    for (auto _ : state) {
        QProcess child;
        const qint64 start = monotonicNs();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--startup-child"), folder, QString::number(start)});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            state.SkipWithError("the notebook did not start");
            return;
        }
        const double took = child.readAllStandardOutput().trimmed().toDouble() / 1e9;
        state.SetIterationTime(took);
        ms.push_back(took * 1000);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

int startupChild(int argc, char *argv[])
{
    const qint64 spawned = QByteArray(argv[3]).toLongLong();
    QApplication app(argc, argv);
    TNotebookApp::initApplication();
    ProgramFolder::setRoot(QString::fromLocal8Bit(argv[2]));
    TNotebookApp notebook;
    if (notebook.start() != TNotebookApp::Outcome::Running) return 1;
    struct FirstPaint : QObject {
        qint64 spawned;
        explicit FirstPaint(qint64 s) : spawned(s) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && spawned) {
                std::printf("%lld\n", static_cast<long long>(monotonicNs() - spawned));
                std::fflush(stdout);
                spawned = 0;
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
            return false;
        }
    } firstPaint(spawned);
    notebook.MainFrm()->installEventFilter(&firstPaint);
    notebook.MainFrm()->show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && QByteArray(argv[1]) == "--startup-child") return startupChild(argc, argv);
    QApplication app(argc, argv);
    TNotebookApp::initApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
