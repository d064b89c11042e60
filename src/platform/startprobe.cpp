#include "startprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace
{

// The process's start in CLOCK_BOOTTIME ticks, from /proc: the log then counts the loading of
// the libraries too, as the benchmark does.
double processStartMs()
{
    std::FILE *stat = std::fopen("/proc/self/stat", "r");
    if (!stat) return -1;
    char buffer[1024];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[n] = 0;
    // Field 22, counted after the parenthesised command name, which may hold spaces.
    const char *p = std::strrchr(buffer, ')');
    for (int field = 2; p && field < 22; ++field)
        p = std::strchr(p + 1, ' ');
    return p ? std::strtod(p + 1, nullptr) * 1000.0 / double(::sysconf(_SC_CLK_TCK)) : -1;
}

double nowMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

class FirstPaint : public QObject
{
    static constexpr QEvent::Type kShown = QEvent::User;

public:
    FirstPaint(QObject *parent, bool exit) : QObject(parent), m_exit(exit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            StartProbe::mark("first paint");
            if (!m_exit) return QObject::eventFilter(watched, event);
            // Once this paint is done and the frame handed to the screen; before what the paint
            // itself left for after the frame (a note box lays out the rest of its note then).
            QCoreApplication::postEvent(this, new QEvent(kShown), Qt::HighEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() != kShown) return QObject::event(event);
        StartProbe::mark("shown");
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
        return true;
    }

private:
    const bool m_exit;
    bool m_seen = false;
};

} // namespace

void StartProbe::watch(QWidget *window)
{
    const bool exit = qEnvironmentVariableIntValue("KQ_START_PROBE") == 1;
    if (!window || (!exit && qEnvironmentVariableIntValue("KQ_START_LOG") != 1)) return;
    window->installEventFilter(new FirstPaint(window, exit));
}

void StartProbe::mark(const char *step)
{
    static const bool on = qEnvironmentVariableIntValue("KQ_START_LOG") == 1;
    if (!on) return;
    static const double start = processStartMs();
    // The UI thread's processor time beside the clock's: on a busy machine the clock mostly
    // tells the load.
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "start %7.1f ms  cpu %6.1f ms  %s\n", nowMs() - start,
                 double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6, step);
}
