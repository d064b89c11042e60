// `kqnotes search` against the same LIKE query in the sqlite3 shell, on the generated 20-year
// notebook of the find panel's benchmark: both launched as processes, in interleaved runs, wall
// and CPU time (user + system of the child) per run; prints the medians and their ratio.
//   searchbench [--runs N] [--keep DIR] [--kqnotes PROGRAM] [--baseline PROGRAM]
// --keep leaves a copy of the notebook in DIR; --kqnotes times another build of kqnotes in
// place of this one; --baseline times another build as well, in the same runs, on a line of
// its own under each word. A word in no note shows the tool's start.
// Without the sqlite3 program on the PATH it says so and exits with status 0.

#include "findnotebook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    int status = -1;
};

// One run of the program, its output thrown away.
Run launch(const QStringList &command)
{
    std::vector<QByteArray> args;
    for (const QString &arg : command)
        args.push_back(arg.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    Run run;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 21;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty()) {
        std::puts("searchbench: skipped, no sqlite3 program on the PATH (Debian package sqlite3)");
        return 0;
    }

    const auto option = [&](const char *name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    QString program = QStringLiteral(KQ_NOTES_PROGRAM);
    if (const QString other = option("--kqnotes"); !other.isEmpty()) program = other;
    const QString baseline = option("--baseline");

    const FindNotebook notebook;
    const QString folder = notebook.dir.path();
    if (const qsizetype at = args.indexOf(QStringLiteral("--keep")); at > 0 && at + 1 < args.size())
        QFile::copy(notebook.path, QDir(args[at + 1]).filePath(QStringLiteral("UserData.db")));
    std::printf("20-year notebook: %d days, load average %.2f at the start\n", FindNotebook::kDays,
                loadAverage());
    std::printf("%-10s %9s %9s %9s %9s %7s %7s\n", "word", "kq wall", "kq cpu", "sql wall",
                "sql cpu", "wall x", "cpu x");
    // A word of two characters (read from every note), longer ones (the index), and one that
    // no note holds.
    for (const QString &word : {QStringLiteral("开会"), QStringLiteral("项目文档"),
                                QStringLiteral("weekly"), QStringLiteral("zqzq")}) {
        const auto search = [&](const QString &kqnotes) {
            return QStringList{kqnotes, QStringLiteral("--data"), folder, QStringLiteral("search"),
                               word};
        };
        const QStringList shell{
            sqlite, QStringLiteral("-readonly"), notebook.path,
            QStringLiteral("select YearMonthStr from tb_NewKQ where ContentBak like '%%1%' "
                           "order by YearMonthStr desc")
                .arg(word)};
        std::vector<double> kqWall, kqCpu, sqlWall, sqlCpu, baseWall, baseCpu;
        // Each program once before the timed runs, so that all find the file in the cache.
        for (int i = -1; i < runs; ++i) {
            const Run a = launch(search(program));
            const Run b = launch(shell);
            const Run c = baseline.isEmpty() ? Run{0, 0, 0} : launch(search(baseline));
            // 1: nothing found, for the word in no note.
            const auto ran = [](const Run &run) { return run.status == 0 || run.status == 1; };
            if (!ran(a) || b.status != 0 || !ran(c)) {
                std::fprintf(stderr, "searchbench: %s failed (status %d / %d / %d)\n",
                             qPrintable(word), a.status, b.status, c.status);
                return 1;
            }
            if (i < 0) continue;
            kqWall.push_back(a.wallMs);
            kqCpu.push_back(a.cpuMs);
            sqlWall.push_back(b.wallMs);
            sqlCpu.push_back(b.cpuMs);
            baseWall.push_back(c.wallMs);
            baseCpu.push_back(c.cpuMs);
        }
        const auto line = [&](const char *label, const std::vector<double> &wall,
                              const std::vector<double> &cpu) {
            std::printf("%-10s %7.1fms %7.1fms %7.1fms %7.1fms %6.2fx %6.2fx\n", label,
                        median(wall), median(cpu), median(sqlWall), median(sqlCpu),
                        median(wall) / median(sqlWall), median(cpu) / median(sqlCpu));
        };
        line(word.toUtf8().constData(), kqWall, kqCpu);
        if (!baseline.isEmpty()) line("  baseline", baseWall, baseCpu);
    }
    std::printf("medians of %d interleaved runs; load average %.2f at the end\n", runs,
                loadAverage());
    return 0;
}
