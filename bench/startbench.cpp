// Start benchmark: the time from launching the notebook to its first painted window, against a
// minimal Qt program with the same parts (bench/startminimal), for generated notebooks of 0, 1,
// 20 and 50 years, with a warm and a cold file cache, in interleaved runs.
//   startbench [--runs N] [--keep DIR] [--program PATH]
//   startbench --upgrade [--runs N] [--keep DIR] [--program PATH]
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

const QStringList kLines{QStringLiteral("上午九点项目例会，讨论本周进度"),
                         QStringLiteral("给客户打电话确认订单和交货时间"),
                         QStringLiteral("下午去银行办理业务，顺便交水电费"),
                         QStringLiteral("晚上和家人吃饭，记得买水果"),
                         QStringLiteral("复习英语单词 Weekly report"),
                         QStringLiteral("整理项目文档，准备下周的演示材料"),
                         QStringLiteral("检查服务器日志 deploy v2.3"),
                         QStringLiteral("阅读两章新书，写读书笔记")};

// A note of about 2 KB of text, as the box writes it.
QString noteText(QRandomGenerator &random)
{
    QString text;
    while (text.toUtf8().size() < 2048)
        text += kLines[random.bounded(kLines.size())] + QStringLiteral("\r\n");
    return text;
}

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
        const QString text = noteText(random);
        QTextDocument doc;
        doc.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        notes.append({text, Rtf::write(doc)});
    }
    execSql(db, "begin");
    {
        SqlStatement q(db, "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                           "values (?, ?, ?)");
        const QDate last = QDate::currentDate();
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

// Milliseconds to the first painted window, or -1.
double launch(const QString &program, const QString &workingFolder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KQ_START_PROBE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingFolder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000)) return -1;
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!process.waitForReadyRead(60000)) break;
        out += process.readAllStandardOutput();
    }
    const double ms = out.contains("shown\n") ? timer.nsecsElapsed() / 1e6 : -1;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return ms;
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
           QFile::copy(program, folder + QStringLiteral("/kqnotebook"));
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
            shown << launch(folder + QStringLiteral("/kqnotebook"), folder);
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
    QString keep;
    QString notebook = QStringLiteral(KQ_NOTEBOOK_PROGRAM);
    bool upgrade = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = args[++i].toInt();
        if (args[i] == QLatin1String("--keep") && i + 1 < args.size()) keep = args[++i];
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
        QList<double> warm, cold;
    };
    std::vector<Subject> subjects{{QStringLiteral("minimal Qt program"), minimal, base, {}, {}}};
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
        QFile::remove(folder + QStringLiteral("/kqnotebook"));
        QFile::copy(notebook, folder + QStringLiteral("/kqnotebook"));
        subjects.push_back({QStringLiteral("notebook, %1 years").arg(years),
                            folder + QStringLiteral("/kqnotebook"),
                            folder,
                            {},
                            {}});
    }
    // A first start of each, not counted: the database's first open and the day's backup.
    for (Subject &s : subjects)
        if (launch(s.program, s.folder) < 0) {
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
    const bool dropped = dropAllCaches();
    for (int run = 0; run < runs; ++run) {
        for (Subject &s : subjects) {
            s.warm << launch(s.program, s.folder);
            if (!dropAllCaches())
                for (const QString &f : std::as_const(coldFiles))
                    evict(f);
            s.cold << launch(s.program, s.folder);
        }
    }

    std::printf("platform %s, %d interleaved runs, medians in ms\n",
                qPrintable(QGuiApplication::platformName()), runs);
    std::printf("cold cache: %s\n",
                dropped ? "kernel caches dropped (drop_caches)"
                        : "drop_caches not permitted; the programs', libraries' and notebooks' "
                          "pages evicted with posix_fadvise");
    std::printf("%-22s %9s %9s %12s %12s\n", "", "warm", "cold", "warm ratio", "cold ratio");
    const double minWarm = median(subjects[0].warm), minCold = median(subjects[0].cold);
    const double emptyWarm = median(subjects[1].warm), emptyCold = median(subjects[1].cold);
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        const Subject &s = subjects[i];
        const double warm = median(s.warm), cold = median(s.cold);
        // The empty notebook against the minimal program; the others against the empty one.
        const double againstWarm = i == 0 ? 1 : i == 1 ? minWarm : emptyWarm;
        const double againstCold = i == 0 ? 1 : i == 1 ? minCold : emptyCold;
        const char *of = i == 0 ? "" : i == 1 ? " x minimal" : " x empty";
        if (i == 0)
            std::printf("%-22s %9.1f %9.1f\n", qPrintable(s.label), warm, cold);
        else
            std::printf("%-22s %9.1f %9.1f %6.2f%-6s %6.2f%s\n", qPrintable(s.label), warm, cold,
                        warm / againstWarm, of, cold / againstCold, of);
    }
    return 0;
}
