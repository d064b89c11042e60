// The notes library on a 20-year notebook (7,305 days, about 2 KB of mixed Chinese and Latin
// text each, stored as the note box writes it): search, month marks, a keystroke's save before
// and after the index and the versions, backups, migration, and the size of the index.
// Each timed benchmark reports its median (p50_ms) and p99 as counters.

#include "autobackup.h"
#include "benchmain.h"
#include "indexbuilder.h"
#include "notebackup.h"
#include "noteindex.h"
#include "notesdatabase.h"
#include "notesearch.h"
#include "notesschema.h"
#include "notessql.h"
#include "notestore.h"
#include "rtfcodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

constexpr int kDays = 7305;
const QDate kFirstDay(2006, 1, 1);

const QStringList kChinese{
    QStringLiteral("今天下午三点开会"),     QStringLiteral("讨论本周的工作报告"),
    QStringLiteral("给客户打电话确认订单"), QStringLiteral("整理项目文档"),
    QStringLiteral("去银行办理业务"),       QStringLiteral("晚上和家人吃饭"),
    QStringLiteral("复习英语单词"),         QStringLiteral("准备下周的演示材料"),
    QStringLiteral("检查服务器日志"),       QStringLiteral("买牛奶面包和水果"),
    QStringLiteral("记得交水电费"),         QStringLiteral("阅读两章新书")};
const QStringList kLatin{QStringLiteral("meeting"),       QStringLiteral("Weekly report"),
                         QStringLiteral("budget review"), QStringLiteral("call Li at 15:00"),
                         QStringLiteral("deploy v2.3"),   QStringLiteral("TODO"),
                         QStringLiteral("send invoice"),  QStringLiteral("gym")};
// One contact per day out of 50: a three-character query for one of them finds about 2 %.
const QStringList kSurnames{QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李"),
                            QStringLiteral("赵"), QStringLiteral("陈")};
const QStringList kGiven{QStringLiteral("小明"), QStringLiteral("建国"), QStringLiteral("丽华"),
                         QStringLiteral("志强"), QStringLiteral("海燕"), QStringLiteral("晓东"),
                         QStringLiteral("春梅"), QStringLiteral("国庆"), QStringLiteral("秀英"),
                         QStringLiteral("伟民")};

QString noteText(QRandomGenerator &random, int bytes)
{
    QString text = QStringLiteral("联系人：") + kSurnames[random.bounded(5)] +
                   kGiven[random.bounded(10)] + QStringLiteral("\r\n");
    int line = 0;
    while (text.toUtf8().size() < bytes) {
        const bool latin = random.bounded(3) == 0;
        const QString &piece = latin ? kLatin[random.bounded(kLatin.size())]
                                     : kChinese[random.bounded(kChinese.size())];
        text += piece + (latin ? QStringLiteral(" ") : QStringLiteral("，"));
        line += piece.size();
        if (line > 40) {
            text += QStringLiteral("\r\n");
            line = 0;
        }
    }
    return text;
}

QByteArray rtfOf(const QString &plain)
{
    QTextDocument doc;
    doc.setPlainText(QString(plain).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return Rtf::write(doc);
}

// A connection as the notebook or a reader opens it, the schema left as it is.
struct Connection {
    NotesDatabase db;
    explicit Connection(const QString &path, bool readOnly = false)
    {
        db.open(path, readOnly ? NotesDatabase::Mode::ReadOnly : NotesDatabase::Mode::ReadWrite,
                NotesDatabase::KeepSchema);
    }
};

// The generated notebooks, made once: version 0 (the original table) and the current schema.
struct Notebooks {
    QTemporaryDir dir;
    QString v0, current;
    double migrateMs = 0;
    Notebooks()
    {
        // KQ_BENCH_KEEP=1 leaves the generated notebooks for a look with other tools.
        if (qEnvironmentVariableIsSet("KQ_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "notebooks in %s\n", qPrintable(dir.path()));
        }
        v0 = dir.filePath(QStringLiteral("v0/UserData.db"));
        current = dir.filePath(QStringLiteral("current/UserData.db"));
        QDir(dir.path()).mkpath(QStringLiteral("v0"));
        QDir(dir.path()).mkpath(QStringLiteral("current"));
        {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(v0).constData(), &db);
            execSql(db, "pragma journal_mode = wal");
            const QList<TNotesSchema::Step> steps =
                TNotesSchema::parse(TNotesSchema::builtInScript());
            execSql(db, steps.first().sql.toUtf8().constData());
            execSql(db, "begin");
            {
                SqlStatement q(db, "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                                   "values (?, ?, ?)");
                QRandomGenerator random(7305);
                for (int d = 0; d < kDays; ++d) {
                    const QString text = noteText(random, 2048);
                    q.bind(1, kFirstDay.addDays(d).toString(QStringLiteral("yyyyMMdd")))
                        .bindBlob(2, rtfOf(text))
                        .bind(3, text)
                        .run();
                }
            }
            execSql(db, "commit");
            execSql(db, "pragma wal_checkpoint(truncate)");
            sqlite3_close(db);
        }
        QFile::copy(v0, current);
        Connection c(current);
        QElapsedTimer timer;
        timer.start();
        TNotesSchema::migrate(c.db.handle());
        migrateMs = timer.nsecsElapsed() / 1e6;
        // The index as the notebook's builder leaves it, built here without its pauses.
        TIndexBuilder builder;
        builder.setPace({1000, 0, 256});
        builder.build(c.db);
        execSql(c.db.handle(), "pragma wal_checkpoint(truncate)");
    }
};

Notebooks &notebooks()
{
    static Notebooks n;
    return n;
}

void reportPercentiles(benchmark::State &state, std::vector<double> &ms,
                       const std::string &prefix = {})
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    state.counters[prefix + "p50_ms"] = at(0.50);
    state.counters[prefix + "p99_ms"] = at(0.99);
    state.counters[prefix + "max_ms"] = ms.back();
}

// CPU time of this thread: the wall time of a save also holds the wait for the disk at commit.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename F> void timed(benchmark::State &state, F &&body)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    reportPercentiles(state, ms);
}

// On a read connection of its own, as kqnotes and the find panel search.
void search(benchmark::State &state, const QString &path, const QString &query)
{
    NotesDatabase db;
    if (const NotesError error = db.open(path, NotesDatabase::Mode::ReadOnly)) {
        state.SkipWithError(qPrintable(error.detail));
        return;
    }
    const TNoteSearch search(db);
    qsizetype hits = 0;
    bool indexed = false;
    timed(state, [&] {
        const TNoteSearch::Result r = search.find(query);
        hits = r.hits.size();
        indexed = r.usedIndex;
    });
    state.counters["hits"] = double(hits);
    state.counters["indexed"] = indexed;
}

void BM_Search3Chars(benchmark::State &state)
{
    search(state, notebooks().current, QStringLiteral("王海燕"));
}
void BM_Search3CharsWithoutIndex(benchmark::State &state)
{
    search(state, notebooks().v0, QStringLiteral("王海燕"));
}
void BM_Search1Char(benchmark::State &state)
{
    search(state, notebooks().current, QStringLiteral("燕"));
}
void BM_Search1CharMatchingEveryDay(benchmark::State &state)
{
    search(state, notebooks().current, QStringLiteral("人"));
}
void BM_SearchTwoWords(benchmark::State &state)
{
    search(state, notebooks().current, QStringLiteral("王海燕 budget"));
}
BENCHMARK(BM_Search3Chars)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search3CharsWithoutIndex)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search1Char)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search1CharMatchingEveryDay)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTwoWords)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The calendar's marks of a month as shown: six weeks from the Sunday on or before the first.
void BM_CalendarMarks(benchmark::State &state)
{
    Connection c(notebooks().current, true);
    const TNoteSearch search(c.db);
    int month = 0;
    timed(state, [&] {
        const QDate first = kFirstDay.addMonths(month++ % 240);
        const QDate sunday = first.addDays(-(first.dayOfWeek() % 7));
        benchmark::DoNotOptimize(search.marksBetween(sunday, sunday.addDays(41)));
    });
}
BENCHMARK(BM_CalendarMarks)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One keystroke's save of a week of boxes of `bytes` each, the RTF already captured.
//  before: the original table, all six slots written each time (as before the changed-slot
//          saves: a store that has read nothing);
//  changed only: the original table, the week loaded, so only the changed box is written;
//  after: the current schema (index and versions), the week loaded.
enum class SaveMode { Before, ChangedOnly, After };

// A copy of a generated notebook with a store on it, typing into one box after another.
class Typist
{
public:
    Typist(SaveMode mode, int bytes)
        : m_mode(mode), m_path(m_dir.filePath(QStringLiteral("UserData.db")))
    {
        QFile::copy(mode == SaveMode::After ? notebooks().current : notebooks().v0, m_path);
        m_connection = std::make_unique<Connection>(m_path);
        m_store = std::make_unique<TNoteStore>(m_connection->db);
        m_store->setClock([this] { return m_now; });
        QRandomGenerator random(bytes);
        // Two weeks inside the generated years, to type into by turns.
        for (const QDate monday : {QDate(2025, 12, 8), QDate(2025, 12, 15)}) {
            Week &w = m_weeks[m_current++];
            for (int i = 0; i < 6; ++i) {
                w.texts.append(noteText(random, bytes));
                w.days[i] = {monday.addDays(i).toString(QStringLiteral("yyyyMMdd")),
                             rtfOf(w.texts[i]), w.texts[i]};
            }
            m_store->saveWeek(w.days); // the rows hold this week's text from here on
        }
        m_current = 0;
        // Index what the set-up wrote, as a start of the notebook would.
        if (mode == SaveMode::After) TNoteIndex(m_connection->db.handle()).catchUp(-1);
        if (mode != SaveMode::Before)
            for (const Week &w : m_weeks)
                for (const TNoteStore::Slot &slot : w.days)
                    m_store->readNote(slot.key);
    }
    // The window moves to the other week.
    void switchWeek() { m_current = 1 - m_current; }
    ~Typist()
    {
        m_store.reset();
        m_connection.reset();
    }
    struct Took {
        double wallMs, cpuMs;
        bool ok;
    };
    Took keystroke()
    {
        // A character typed into one box; the RTF is rewritten as the box would.
        Week &w = m_weeks[m_current];
        const int box = m_keys++ % 6;
        w.texts[box].insert(w.texts[box].size() / 2, QStringLiteral("字"));
        w.days[box].plainText = w.texts[box];
        w.days[box].content.insert(w.days[box].content.size() / 2, "\\'d7\\'d6");
        m_now = m_now.addSecs(1);
        if (m_mode == SaveMode::Before) m_store = std::make_unique<TNoteStore>(m_connection->db);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        const std::array<NotesError, 6> errors = m_store->saveWeek(w.days);
        const double cpu = threadCpuMs() - cpuStart;
        const std::chrono::duration<double, std::milli> wall =
            std::chrono::steady_clock::now() - start;
        return {wall.count(), cpu,
                std::all_of(errors.begin(), errors.end(), [](const NotesError &e) { return !e; })};
    }

private:
    SaveMode m_mode;
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<TNoteStore> m_store;
    QDateTime m_now{QDate(2026, 12, 9), QTime(9, 0)};
    struct Week {
        std::array<TNoteStore::Slot, 6> days;
        QList<QString> texts;
    };
    std::array<Week, 2> m_weeks;
    int m_current = 0;
    int m_keys = 0;
};

void saveKeystroke(benchmark::State &state, SaveMode mode)
{
    Typist typist(mode, int(state.range(0)));
    std::vector<double> ms, cpu;
    bool failed = false;
    for (auto _ : state) {
        const Typist::Took took = typist.keystroke();
        failed |= !took.ok;
        state.SetIterationTime(took.wallMs / 1000);
        ms.push_back(took.wallMs);
        cpu.push_back(took.cpuMs);
    }
    if (failed) state.SkipWithError("a save failed");
    reportPercentiles(state, ms);
    reportPercentiles(state, cpu, "cpu_");
}
void BM_SaveKeystroke_Before(benchmark::State &state)
{
    saveKeystroke(state, SaveMode::Before);
}
void BM_SaveKeystroke_ChangedOnly(benchmark::State &state)
{
    saveKeystroke(state, SaveMode::ChangedOnly);
}
void BM_SaveKeystroke_After(benchmark::State &state)
{
    saveKeystroke(state, SaveMode::After);
}
BENCHMARK(BM_SaveKeystroke_Before)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKeystroke_ChangedOnly)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKeystroke_After)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The keystrokes just after the window moved to another week: each also re-indexes one note
// of the week before (all six typed into), until none is left.
void BM_SaveAfterWeekChange(benchmark::State &state)
{
    Typist typist(SaveMode::After, int(state.range(0)));
    for (int i = 0; i < 6; ++i)
        typist.keystroke();
    std::vector<double> ms, cpu;
    bool failed = false;
    for (auto _ : state) {
        typist.switchWeek();
        double took = 0;
        for (int i = 0; i < 6; ++i) {
            const Typist::Took t = typist.keystroke();
            failed |= !t.ok;
            took += t.wallMs;
            ms.push_back(t.wallMs);
            cpu.push_back(t.cpuMs);
        }
        state.SetIterationTime(took / 1000);
    }
    if (failed) state.SkipWithError("a save failed");
    reportPercentiles(state, ms);
    reportPercentiles(state, cpu, "cpu_");
}
BENCHMARK(BM_SaveAfterWeekChange)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The cost of the index and the versions on a shared machine, whose load moves separate runs
// by a fifth: the same keystrokes into the original table (changed slots only) and into the
// current schema, taking turns. after_vs_before is the ratio of the CPU medians.
void BM_SaveKeystroke_Paired(benchmark::State &state)
{
    Typist before(SaveMode::ChangedOnly, int(state.range(0)));
    Typist after(SaveMode::After, int(state.range(0)));
    std::vector<double> beforeMs, beforeCpu, afterMs, afterCpu;
    bool failed = false;
    for (auto _ : state) {
        const bool afterFirst = beforeMs.size() % 2;
        const Typist::Took a = (afterFirst ? after : before).keystroke();
        const Typist::Took b = (afterFirst ? before : after).keystroke();
        const Typist::Took &tb = afterFirst ? b : a, &ta = afterFirst ? a : b;
        failed |= !ta.ok || !tb.ok;
        beforeMs.push_back(tb.wallMs);
        beforeCpu.push_back(tb.cpuMs);
        afterMs.push_back(ta.wallMs);
        afterCpu.push_back(ta.cpuMs);
        state.SetIterationTime(ta.wallMs / 1000);
    }
    if (failed) state.SkipWithError("a save failed");
    reportPercentiles(state, beforeMs, "before_");
    reportPercentiles(state, beforeCpu, "before_cpu_");
    reportPercentiles(state, afterMs, "after_");
    reportPercentiles(state, afterCpu, "after_cpu_");
    state.counters["after_vs_before"] =
        state.counters["after_cpu_p50_ms"] / state.counters["before_cpu_p50_ms"];
}
BENCHMARK(BM_SaveKeystroke_Paired)
    ->Arg(2048)
    ->Arg(51200)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);

void BM_Backup(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserData.db"));
    QFile::copy(notebooks().current, path);
    QDateTime now(QDate(2026, 1, 1), QTime(3, 0));
    timed(state, [&] {
        now = now.addDays(1);
        if (!TNoteBackup::make(path, now, TNoteBackup::Kind::Manual).ok)
            state.SkipWithError("backup failed");
    });
    state.counters["db_MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_Backup)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The daily backup on a worker thread, in steps on the window's own connection, while the UI
// thread saves a keystroke every 5 ms: the longest save during the backup is the longest pause
// typing sees. longest_step_ms is the longest work of one step on the connection (thread CPU
// time), the most a save can wait for it; the rest of a long save is the disk's fsync, which
// idle_max_ms (the same saves with no backup running, taking turns with the others) shows without
// the copy.
void BM_SaveDuringBackup(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserData.db"));
    QFile::copy(notebooks().current, path);
    Connection c(path);
    TNoteStore store(c.db);
    std::array<TNoteStore::Slot, 6> week;
    QString text = QStringLiteral("开会");
    for (int i = 0; i < 6; ++i)
        week[i] = {QDate(2025, 12, 8).addDays(i).toString(QStringLiteral("yyyyMMdd")), rtfOf(text),
                   text};
    for (const TNoteStore::Slot &slot : week)
        store.readNote(slot.key);
    std::vector<double> ms, idle;
    QDateTime now(QDate(2026, 1, 1), QTime(3, 0));
    double backupMs = 0, longestStep = 0;
    const auto save = [&](std::vector<double> &into) {
        text += QStringLiteral("字");
        week[2].plainText = text;
        week[2].content = rtfOf(text);
        const auto start = std::chrono::steady_clock::now();
        store.saveWeek(week);
        into.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        QThread::msleep(5);
    };
    for (auto _ : state) {
        now = now.addDays(1);
        std::atomic<bool> done = false;
        QElapsedTimer backupTimer;
        backupTimer.start();
        QThread *worker = QThread::create([&] {
            // The daily copy's own steps and sleeps, each step's work timed on the worker's
            // clock: waiting for a save to let go of the connection is not the step's.
            double stepStart = threadCpuMs();
            const TNoteBackup::Result made = TNoteBackup::make(
                c.db, now, TNoteBackup::Kind::Auto, TAutoBackup::kPagesPerStep, [&] {
                    longestStep = std::max(longestStep, threadCpuMs() - stepStart);
                    QThread::usleep(500);
                    stepStart = threadCpuMs();
                });
            if (!made.ok) state.SkipWithError("backup failed");
            done = true;
        });
        worker->start();
        while (!done)
            save(ms);
        backupMs = backupTimer.nsecsElapsed() / 1e6;
        worker->wait();
        delete worker;
        state.SetIterationTime(backupMs / 1000);
        for (std::size_t i = 0; i < ms.size() / 3; ++i)
            save(idle);
    }
    reportPercentiles(state, ms);
    reportPercentiles(state, idle, "idle_");
    state.counters["saves"] = double(ms.size());
    state.counters["longest_step_ms"] = longestStep;
}
BENCHMARK(BM_SaveDuringBackup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The first start of this version on a 20-year notebook: the index built in the background by
// the notebook's builder, at its own pace, while the UI thread saves a keystroke every 5 ms on the
// window's connection. open_ms: the upgrade at open, before the window; build_ms: until the
// builder is done (merge included); the save percentiles are the pauses typing sees meanwhile,
// idle_ the same saves after it; longest_lock_ms: the builder's longest transaction.
void BM_SaveDuringIndexBuild(benchmark::State &state)
{
    std::vector<double> ms, idle;
    double openMs = 0, buildMs = 0, longestLock = 0, longestLockCpu = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UserData.db"));
        QFile::copy(notebooks().v0, path);
        QElapsedTimer timer;
        timer.start();
        NotesDatabase db;
        if (const NotesError e = db.open(path, NotesDatabase::Mode::ReadWrite)) {
            state.SkipWithError(qPrintable(e.detail));
            return;
        }
        openMs = timer.nsecsElapsed() / 1e6;
        TNoteStore store(db);
        TIndexBuilder builder;
        store.setNewWeekListener([&](const QStringList &keys) { builder.setBusyKeys(keys); });
        std::array<TNoteStore::Slot, 6> week;
        QString text = QStringLiteral("开会");
        for (int i = 0; i < 6; ++i)
            week[i] = {QDate(2025, 12, 8).addDays(i).toString(QStringLiteral("yyyyMMdd")),
                       rtfOf(text), text};
        for (const TNoteStore::Slot &slot : week)
            store.readNote(slot.key);
        const auto save = [&](std::vector<double> &into) {
            text += QStringLiteral("字");
            week[2].plainText = text;
            week[2].content = rtfOf(text);
            const auto start = std::chrono::steady_clock::now();
            const std::array<NotesError, 6> errors = store.saveWeek(week);
            into.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            for (const NotesError &e : errors)
                if (e) {
                    std::fprintf(stderr, "save failed: %s\n", qPrintable(e.detail));
                    state.SkipWithError("a save failed");
                }
            QThread::msleep(5);
        };
        save(idle); // the week's keys go to the builder
        std::atomic<bool> done = false;
        timer.restart();
        builder.start(path, [&](const TIndexBuilder::Progress &p) {
            longestLock = p.longestMs;
            longestLockCpu = p.longestCpuMs;
            done = p.done;
        });
        while (!done && builder.running())
            save(ms);
        buildMs = timer.nsecsElapsed() / 1e6;
        builder.stop();
        if (!done) state.SkipWithError("the builder failed");
        state.SetIterationTime(buildMs / 1000);
        for (std::size_t i = 0; i < ms.size() / 3; ++i)
            save(idle);
    }
    reportPercentiles(state, ms);
    reportPercentiles(state, idle, "idle_");
    state.counters["saves"] = double(ms.size());
    state.counters["open_ms"] = openMs;
    state.counters["build_ms"] = buildMs;
    state.counters["longest_lock_ms"] = longestLock;
    state.counters["longest_lock_cpu_ms"] = longestLockCpu;
}
BENCHMARK(BM_SaveDuringIndexBuild)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The first start of this version on a 20-year notebook: tables made, the index left empty.
void BM_Migrate(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UserData.db"));
        QFile::copy(notebooks().v0, path);
        Connection c(path);
        state.ResumeTiming();
        TNotesSchema::migrate(c.db.handle());
    }
}
BENCHMARK(BM_Migrate)->Iterations(3)->Unit(benchmark::kMillisecond);

// What the index adds to the file (pages of the full-text tables and the stale list).
void BM_IndexSize(benchmark::State &state)
{
    Connection c(notebooks().current, true);
    SqlStatement q(c.db.handle(),
                   "select sum(case when name like 'tb_NewKQ_fts%' or name = 'tb_NoteStale' "
                   "then pgsize end), sum(pgsize) from dbstat");
    double indexBytes = 0, allBytes = 0;
    for (auto _ : state) {
        if (q.next()) {
            indexBytes = double(q.integer(0));
            allBytes = double(q.integer(1));
        }
        q.reset();
    }
    state.counters["index_MB"] = indexBytes / 1e6;
    state.counters["db_MB"] = allBytes / 1e6;
    state.counters["v0_db_MB"] = QFileInfo(notebooks().v0).size() / 1e6;
}
BENCHMARK(BM_IndexSize)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
