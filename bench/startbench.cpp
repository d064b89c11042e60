// Start benchmark: the time from launching the notebook to its first painted window, against a
// minimal Qt program with the same parts (bench/startminimal), for generated notebooks of 0, 1,
// 20 and 50 years, with a warm and a cold file cache, in interleaved runs.
//   startbench [--runs N] [--keep DIR] [--program PATH] [--baseline PROGRAM]
//   startbench --upgrade [--runs N] [--keep DIR] [--program PATH]
// --baseline: another build of the notebook (say, of the main branch), launched on the same
// notebooks in the same interleaved runs, so that a change is measured against it under the
// same load; the machine's load average is printed before and after.
// --upgrade: the first start after the upgrade of a 20- and a 50-year notebook of the original
// table, each run on a fresh copy: the time to the first window, and, in a run of its own, the
// time until the search index holds every note (polled in the file from here).
// Cold: the kernel's caches are dropped (echo 3 > /proc/sys/vm/drop_caches) where permitted;
// otherwise the pages of the notebook's files, of both programs and of the libraries they map
// are evicted one file at a time (posix_fadvise DONTNEED), and the report says so.
// Each notebook is a portable folder: a copy of the program beside Data/ and source/.
// Run it in a desktop session or under dbus-run-session: without a session bus the notebook's
// D-Bus client would try to launch one at every start, which no desktop user waits for.

#include "noteindex.h"
#include "notesschema.h"
#include "notessql.h"
#include "rtfcodec.h"
#include "samplenotes.h"
#include "weeklist.h"
#include "weeksession.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace
{

bool makeNotebook(const QString &folder, int years, QString *error,
                  int version = TNotesSchema::currentVersion())
{
    QDir().mkpath(folder + QStringLiteral("/Data"));
    bool ok = true;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(folder + QStringLiteral("/Data/UserData.db")).constData(), &db);
    execSql(db, "pragma journal_mode = wal");
    for (const TNotesSchema::Step &step : TNotesSchema::parse(TNotesSchema::builtInScript())) {
        if (step.version > version) break;
        if (execSql(db, step.sql.toUtf8().constData())) ok = false;
        execSql(db, QByteArray("pragma user_version = ") + QByteArray::number(step.version));
    }
    // Sixty-four distinct notes, cycled: the RTF writer is the slow part of making them.
    QRandomGenerator random(years);
    QList<QPair<QString, QByteArray>> notes;
    for (int i = 0; i < 64; ++i) {
        const QString text = sampleNoteText(random, QStringLiteral("\r\n"));
        // In the font the notebook gives a note, as a note written in it carries.
        QTextDocument doc;
        doc.setDefaultFont(WeekSession::defaultFont());
        doc.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        notes.append({text, Rtf::write(doc)});
    }
    execSql(db, "begin");
    {
        SqlStatement q(db, "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                           "values (?, ?, ?)");
        // Through the end of this week: the week shown at start is full whatever the weekday.
        const QDate today = QDate::currentDate();
        const QDate last = today.addDays(7 - today.dayOfWeek());
        const int days = int(QDate(last.year() - years, last.month(), last.day()).daysTo(last));
        for (int d = 0; d < days; ++d) {
            const auto &note = notes[d % notes.size()];
            if (q.bind(1, last.addDays(-d).toString(QStringLiteral("yyyyMMdd")))
                    .bindBlob(2, note.second)
                    .bind(3, note.first)
                    .run())
                ok = false;
        }
    }
    execSql(db, "commit");
    if (TNoteIndex::keptLazily(db)) TNoteIndex(db).catchUp(-1);
    execSql(db, "pragma wal_checkpoint(truncate)");
    sqlite3_close(db);
    if (!ok) *error = QStringLiteral("could not make the %1-year notebook").arg(years);
    return ok;
}

// The plain text of the notes the notebook shows at start (this week's six boxes), as
// note-1.txt .. note-6.txt in `to`, for the minimal program to show the same text.
bool writeShownWeek(const QString &notebookFolder, const QString &to)
{
    QDir().mkpath(to);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(notebookFolder + QStringLiteral("/Data/UserData.db")).constData(), &db,
        SQLITE_OPEN_READONLY, nullptr);
    TWeekList days;
    BuildWeek(days, ValueOfDate(QDate::currentDate()));
    bool ok = db != nullptr;
    for (int n = 0; ok && n < 6; ++n) {
        SqlStatement q(db, "select ContentBak from tb_NewKQ where YearMonthStr = ?");
        q.bind(1, days[n].DateKey);
        QFile file(to + QStringLiteral("/note-%1.txt").arg(n + 1));
        ok = q.next() && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (ok)
            ok = file.write(
                     q.text(0).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8()) >= 0;
    }
    sqlite3_close(db);
    return ok;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFileInfo::exists(target) && !QFile::copy(path, target))
            return false;
    }
    return true;
}

bool dropAllCaches()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

void evict(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The program in a notebook's folder: a hard link where the file system allows, else a copy.
// Every folder then starts the same file: a cold start reads the program with the disk's
// read-ahead window around each fault, and separate copies lie in different places on the
// disk, which made one folder's cold starts differ from another's by up to 18 ms.
bool placeProgram(const QString &program, const QString &target)
{
    QFile::remove(target);
    return ::link(QFile::encodeName(program).constData(), QFile::encodeName(target).constData()) ==
               0 ||
           QFile::copy(program, target);
}

// The files a program maps: itself and its libraries, from ldd.
QStringList mappedFiles(const QString &program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    ldd.waitForFinished(10000);
    QStringList files{program};
    static const QRegularExpression lib(QStringLiteral("=> (/\\S+)"));
    for (auto m = lib.globalMatch(QString::fromLocal8Bit(ldd.readAllStandardOutput()));
         m.hasNext();)
        files << m.next().captured(1);
    return files;
}

// The processor time of a running process's threads, from the scheduler's own count
// (nanoseconds, unlike the ticks of /proc/PID/stat).
double processorMs(qint64 pid)
{
    double ns = 0;
    QDirIterator it(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            ns += QString::fromLatin1(stat.readAll()).section(u' ', 0, 0).toDouble();
    }
    return ns > 0 ? ns / 1e6 : -1;
}

struct Start {
    double ms = -1;  // to the first painted window
    double cpu = -1; // the program's processor time until then, its ended threads left out
};

Start launch(const QString &program, const QString &workingFolder, const QStringList &args = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KQ_START_PROBE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingFolder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForStarted(10000)) return {};
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!process.waitForReadyRead(60000)) break;
        out += process.readAllStandardOutput();
    }
    Start start;
    if (out.contains("shown\n")) {
        start.ms = timer.nsecsElapsed() / 1e6;
        start.cpu = processorMs(process.processId());
    }
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return start;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(u' ', 0, 2);
}

double median(QList<double> values)
{
    if (values.isEmpty()) return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A portable notebook folder at `folder`: the program, its source/ and a copy of `data`.
bool preparePortable(const QString &folder, const QString &program, const QString &data)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/Data"));
    return QFile::copy(data, folder + QStringLiteral("/Data/UserData.db")) &&
           copyTree(QFileInfo(program).absolutePath() + QStringLiteral("/source"),
                    folder + QStringLiteral("/source")) &&
           placeProgram(program, folder + QStringLiteral("/kqnotebook"));
}

// Milliseconds from the launch until the database holds no note the index lacks, or -1. The
// program is ended then.
double launchUntilIndexed(const QString &folder)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/Data/UserData.db")).constData(),
                    &db, SQLITE_OPEN_READONLY, nullptr);
    const auto indexed = [db] {
        if (queryInteger(db, "pragma user_version") < TNotesSchema::currentVersion()) return false;
        SqlStatement stale(db, "select count(*) from tb_NoteStale");
        return stale.next() && stale.integer(0) == 0;
    };
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(folder + QStringLiteral("/kqnotebook"), {});
    double ms = -1;
    if (process.waitForStarted(10000))
        while (timer.elapsed() < 300000 && process.state() == QProcess::Running) {
            if (indexed()) {
                ms = timer.nsecsElapsed() / 1e6;
                break;
            }
            QThread::msleep(10);
        }
    sqlite3_close(db);
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return ms;
}

int upgradeCase(const QString &base, const QString &program, int runs)
{
    std::printf("first start after the upgrade from the original table, %d runs, medians in ms\n",
                runs);
    std::printf("%-22s %14s %16s\n", "", "first window", "index complete");
    for (const int years : {20, 50}) {
        const QString origin = base + QStringLiteral("/upgrade-%1").arg(years);
        const QString data = origin + QStringLiteral("/Data/UserData.db");
        if (!QFileInfo::exists(data)) {
            std::fprintf(stderr, "making the %d-year notebook of the original table...\n", years);
            QString error;
            if (!makeNotebook(origin, years, &error, 0)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 2;
            }
        }
        const QString folder = origin + QStringLiteral("-run");
        QList<double> shown, indexed;
        for (int run = 0; run < runs; ++run) {
            if (!preparePortable(folder, program, data)) return 2;
            shown << launch(folder + QStringLiteral("/kqnotebook"), folder).ms;
            if (!preparePortable(folder, program, data)) return 2;
            indexed << launchUntilIndexed(folder);
        }
        QDir(folder).removeRecursively();
        std::printf("%-22s %14.1f %16.1f\n",
                    qPrintable(QStringLiteral("notebook, %1 years").arg(years)), median(shown),
                    median(indexed));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // the RTF writer lays out text
    int runs = 7;
    QString keep, baseline;
    QString notebook = QStringLiteral(KQ_NOTEBOOK_PROGRAM);
    bool upgrade = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = args[++i].toInt();
        if (args[i] == QLatin1String("--keep") && i + 1 < args.size()) keep = args[++i];
        if (args[i] == QLatin1String("--baseline") && i + 1 < args.size())
            baseline = QFileInfo(args[++i]).absoluteFilePath();
        if (args[i] == QLatin1String("--program") && i + 1 < args.size()) notebook = args[++i];
        if (args[i] == QLatin1String("--upgrade")) upgrade = true;
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        std::fprintf(stderr, "no session bus: run under dbus-run-session for a desktop's start\n");
    QTemporaryDir scratch;
    const QString base = keep.isEmpty() ? scratch.path() : keep;
    if (upgrade) return upgradeCase(base, notebook, runs);
    const QString minimal = QStringLiteral(KQ_MINIMAL_PROGRAM);
    const QString sourceFolder = QFileInfo(notebook).absolutePath() + QStringLiteral("/source");

    struct Subject {
        QString label, program, folder;
        QStringList args;
        QList<double> warm, cold, cpu;
    };
    std::vector<Subject> subjects{
        {QStringLiteral("minimal Qt program"), minimal, base, {}, {}, {}, {}}};
    std::vector<Subject> baselines;
    for (const int years : {0, 1, 20, 50}) {
        const QString folder = base + QStringLiteral("/years-%1").arg(years);
        if (!QFileInfo::exists(folder + QStringLiteral("/Data/UserData.db"))) {
            std::fprintf(stderr, "making the %d-year notebook...\n", years);
            QString error;
            if (!makeNotebook(folder, years, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 2;
            }
        }
        copyTree(sourceFolder, folder + QStringLiteral("/source"));
        placeProgram(notebook, folder + QStringLiteral("/kqnotebook"));
        subjects.push_back({QStringLiteral("notebook, %1 years").arg(years),
                            folder + QStringLiteral("/kqnotebook"),
                            folder,
                            {},
                            {},
                            {},
                            {}});
        // Beside the other build, so that it finds the same Data/ and source/.
        if (!baseline.isEmpty()) {
            const QString program = folder + QStringLiteral("/kqnotebook-baseline");
            placeProgram(baseline, program);
            baselines.push_back(
                {QStringLiteral("baseline, %1 years").arg(years), program, folder, {}, {}, {}, {}});
        }
    }
    const std::size_t notebooks = subjects.size();
    subjects.insert(subjects.end(), baselines.begin(), baselines.end());
    // What the text itself costs a plain Qt window: the minimal program showing the 20-year
    // notebook's week, against itself with empty boxes.
    const QString week = base + QStringLiteral("/minimal-week");
    if (!writeShownWeek(base + QStringLiteral("/years-20"), week)) {
        std::fprintf(stderr, "could not read the 20-year notebook's week\n");
        return 2;
    }
    subjects.push_back({QStringLiteral("minimal, week's text"), minimal, base, {week}, {}, {}, {}});
    // A first start of each, not counted: the database's first open and the day's backup.
    for (Subject &s : subjects)
        if (launch(s.program, s.folder, s.args).ms < 0) {
            std::fprintf(stderr, "%s did not show a window\n", qPrintable(s.label));
            return 2;
        }

    QStringList coldFiles;
    for (const Subject &s : subjects) {
        coldFiles << mappedFiles(s.program);
        QDirIterator it(s.folder + QStringLiteral("/Data"), QDir::Files);
        while (it.hasNext())
            coldFiles << it.next();
    }
    coldFiles.removeDuplicates();
    const QString loadBefore = loadAverage();
    const bool dropped = dropAllCaches();
    for (int run = 0; run < runs; ++run) {
        // Each run starts with the next subject: a start that always follows the same other one
        // would carry whatever that one leaves behind.
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            Subject &s = subjects[(std::size_t(run) + k) % subjects.size()];
            // The run before dropped the caches: one start, not counted, makes this one warm.
            launch(s.program, s.folder, s.args);
            const Start warm = launch(s.program, s.folder, s.args);
            s.warm << warm.ms;
            s.cpu << warm.cpu;
            if (!dropAllCaches())
                for (const QString &f : std::as_const(coldFiles))
                    evict(f);
            s.cold << launch(s.program, s.folder, s.args).ms;
        }
    }

    std::printf("platform %s, %d interleaved runs; times: medians in ms; ratios: medians of the "
                "runs' own\n",
                qPrintable(QGuiApplication::platformName()), runs);
    std::printf("load average before %s, after %s\n", qPrintable(loadBefore),
                qPrintable(loadAverage()));
    std::printf("cold cache: %s\n",
                dropped ? "kernel caches dropped (drop_caches)"
                        : "drop_caches not permitted; the programs', libraries' and notebooks' "
                          "pages evicted with posix_fadvise");
    // cpu: the processor time of the warm starts, which the machine's load hardly changes.
    std::printf("%-22s %9s %9s %12s %12s %9s %6s\n", "", "warm", "cold", "warm ratio", "cold ratio",
                "cpu", "ratio");
    // A ratio is the median of the runs' own ratios: the two starts of a run are seconds apart,
    // while the machine's speed drifts over minutes.
    const auto ratio = [](const QList<double> &a, const QList<double> &b) {
        QList<double> each;
        for (qsizetype r = 0; r < std::min(a.size(), b.size()); ++r)
            if (a[r] > 0 && b[r] > 0) each << a[r] / b[r];
        return median(each);
    };
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        const Subject &s = subjects[i];
        const double warm = median(s.warm), cold = median(s.cold), cpu = median(s.cpu);
        // Each build's empty notebook and the minimal program with text against the minimal
        // program; the build's other notebooks against its empty one.
        const std::size_t empty = i < notebooks ? 1 : notebooks;
        const bool byMinimal = i == empty || i == subjects.size() - 1;
        const Subject &against = subjects[byMinimal ? 0 : empty];
        const char *of = byMinimal ? " x minimal" : " x empty";
        if (i == 0)
            std::printf("%-22s %9.1f %9.1f %25s %9.1f\n", qPrintable(s.label), warm, cold, "", cpu);
        else
            std::printf("%-22s %9.1f %9.1f %6.2f%-6s %6.2f%-6s %9.1f %6.2f\n", qPrintable(s.label),
                        warm, cold, ratio(s.warm, against.warm), of, ratio(s.cold, against.cold),
                        of, cpu, ratio(s.cpu, against.cpu));
    }
    return 0;
}
