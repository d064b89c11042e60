#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

// A place where writing fails part-way, as on a full disk. Two ways to get there: a tiny tmpfs
// filled to the last byte (needs the right to mount; skipped when it is missing), or a limit on
// the size of any file this process writes (RLIMIT_FSIZE, with SIGXFSZ ignored so that the
// write fails with EFBIG instead of killing the test). The limit applies only while armed.
class FullDisk
{
public:
    enum class Kind { FileSizeLimit, FullTmpfs };

    explicit FullDisk(Kind kind) : m_kind(kind)
    {
        if (!m_dir.isValid()) return;
        if (kind == Kind::FileSizeLimit) {
            m_ready = true;
            return;
        }
        const QByteArray where = QFile::encodeName(m_dir.path());
        m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=64k,mode=0755") == 0;
        m_ready = m_mounted;
    }
    ~FullDisk()
    {
        disarm();
        if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool ready() const { return m_ready; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // From here on no write grows a file past what it holds: the tmpfs is filled up, or the
    // file-size limit drops to a few bytes.
    void arm()
    {
        if (m_kind == Kind::FileSizeLimit) {
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            rlimit tiny = m_oldLimit;
            tiny.rlim_cur = 8;
            ::setrlimit(RLIMIT_FSIZE, &tiny);
            m_armed = true;
            return;
        }
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        QByteArray one(1, 'x');
        while (filler.write(one) == 1) {
        }
    }
    void disarm()
    {
        if (!m_armed) return;
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, m_oldHandler);
        m_armed = false;
    }

    // Files left in the folder besides the ones named, e.g. temporary files of a failed write.
    QStringList strayFiles(const QStringList &expected) const
    {
        QStringList stray;
        for (const QString &name : QDir(path()).entryList(QDir::Files | QDir::Hidden)) {
            if (!expected.contains(name) && name != u"filler") stray << name;
        }
        return stray;
    }

private:
    Kind m_kind;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/fulldisk-XXXXXX")};
    bool m_ready = false;
    bool m_mounted = false;
    bool m_armed = false;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};
