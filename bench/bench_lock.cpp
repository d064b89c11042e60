// Taking the notebook's lock on its data folder at start, against the QLockFile of earlier
// versions, which waited for the disk to keep the lock's text; with another writer syncing
// the same disk (/1) as well as on a quiet one (/0).
#include "benchmain.h"
#include "instancelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{

// Writes and syncs a file over and over while it lives: the disk of a busy machine.
class DiskLoad
{
public:
    DiskLoad(const QString &folder, bool on)
    {
        if (!on) return;
        m_worker = std::thread([this, path = QFile::encodeName(folder + QStringLiteral("/load"))] {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const QByteArray block(1 << 20, 'x');
            while (fd >= 0 && !m_stop) {
                for (int i = 0; i < 4; ++i)
                    if (::write(fd, block.constData(), block.size()) < 0) break;
                ::fdatasync(fd);
                if (::lseek(fd, 0, SEEK_SET) < 0) break;
            }
            if (fd >= 0) ::close(fd);
        });
    }
    ~DiskLoad()
    {
        m_stop = true;
        if (m_worker.joinable()) m_worker.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

void BM_TakeInstanceLock(benchmark::State &state)
{
    QTemporaryDir dir;
    DiskLoad load(dir.path(), state.range(0) != 0);
    const QString path = dir.filePath(QStringLiteral("kqnotebook.lock"));
    for (auto _ : state) {
        TInstanceLock lock(path);
        if (lock.tryLock() != TInstanceLock::Result::Taken) state.SkipWithError("not taken");
        state.PauseTiming();
        lock.unlock();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakeInstanceLock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TakeQLockFile(benchmark::State &state)
{
    QTemporaryDir dir;
    DiskLoad load(dir.path(), state.range(0) != 0);
    const QString path = dir.filePath(QStringLiteral("kqnotebook.lock"));
    for (auto _ : state) {
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) state.SkipWithError("not taken");
        state.PauseTiming();
        lock.unlock();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakeQLockFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
