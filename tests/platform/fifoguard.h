#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// Guards code that is handed FIFOs and must not block on them. When the guard is still alive
// after the timeout, it keeps opening the FIFOs for writing, so that a blocked open returns and
// the test fails (fired()) instead of hanging. The guarded code runs on the calling thread, so
// widgets may take part.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(QStringList fifos,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5))
        : m_fifos(std::move(fifos)), m_thread([this, timeout] { watch(timeout); })
    {
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

    bool fired() const { return m_fired; }

private:
    void watch(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, timeout, [this] { return m_done; })) return;
        m_fired = true;
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
            for (const QString &fifo : m_fifos) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
    }

    QStringList m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

inline bool returnsWithoutBlocking(const QString &fifo, const std::function<void()> &call)
{
    bool fired = false;
    {
        FifoWatchdog guard({fifo});
        call();
        fired = guard.fired();
    }
    return !fired;
}
