#include "instancelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TInstanceLock::TInstanceLock(QString path) : m_path(std::move(path)) {}

TInstanceLock::~TInstanceLock()
{
    unlock();
}

namespace
{

// The file, made when it is not there; `existed` tells which. Read-only where it cannot be
// written: the kernel's lock needs no more. -1 with errno set on failure.
int openLockFile(const QByteArray &name, bool &existed)
{
    existed = false;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    existed = true;
    fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

} // namespace

TInstanceLock::Result TInstanceLock::tryLock()
{
    if (m_fd >= 0 || m_fallback) return Result::Taken;
    const QByteArray name = QFile::encodeName(m_path);
    // A run that ends removes the file before it lets go: one that opened the file just before
    // takes the lock of a file no longer there, and opens the new one again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool existed = false;
        const int fd = openLockFile(name, existed);
        if (fd < 0) {
            if (errno == ENOENT) continue; // removed between the two opens
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            if (why == EWOULDBLOCK) return Result::HeldByAnother;
            if (why == ENOLCK || why == EOPNOTSUPP || why == ENOSYS || why == EINVAL)
                return lockWithoutFlock();
            return Result::Failed;
        }
        struct stat opened {
        };
        struct stat named {
        };
        if (::fstat(fd, &opened) != 0 || ::stat(name.constData(), &named) != 0 ||
            named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_leftBehind = existed;
        const QByteArray hint = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                QCoreApplication::applicationName().toUtf8() + '\n' +
                                QSysInfo::machineHostName().toUtf8() + '\n';
        // For people and earlier versions only: the lock holds without it (and without a
        // file that can be written).
        if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR &&
            (::ftruncate(fd, 0) != 0 || ::pwrite(fd, hint.constData(), hint.size(), 0) < 0))
            qWarning("kqnotebook: %s: %s", name.constData(), strerror(errno));
        return Result::Taken;
    }
    return Result::Failed;
}

TInstanceLock::Result TInstanceLock::lockWithoutFlock()
{
    m_fallback = std::make_unique<QLockFile>(m_path);
    m_leftBehind = QFileInfo::exists(m_path);
    // Age alone never makes the lock of a running instance stale; a dead owner does.
    m_fallback->setStaleLockTime(0);
    if (m_fallback->tryLock(0)) return Result::Taken;
    const bool held = m_fallback->error() == QLockFile::LockFailedError;
    m_fallback.reset();
    return held ? Result::HeldByAnother : Result::Failed;
}

void TInstanceLock::keepThroughPowerCut()
{
    if (m_fd < 0 || m_keeper.joinable()) return;
    m_keeper = std::thread([fd = m_fd, folder = QFile::encodeName(QFileInfo(m_path).path())] {
        ::fdatasync(fd);
        // The file's name is in its folder.
        if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    });
}

void TInstanceLock::unlock()
{
    if (m_keeper.joinable()) m_keeper.join();
    if (m_fallback) {
        m_fallback->unlock();
        m_fallback.reset();
    }
    if (m_fd < 0) return;
    QFile::remove(m_path);
    ::close(m_fd);
    m_fd = -1;
}
