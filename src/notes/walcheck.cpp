#include "walcheck.h"

#include "notesdatabase.h"
#include "notessql.h"
#include "regularfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <array>

#include <sqlite3.h>

namespace
{

// Layouts from SQLite's file format: the 100-byte database header, the 32-byte log header
// and the 24-byte frame header, all integers big-endian.
constexpr int kDbHeader = 100, kWalHeader = 32, kFrameHeader = 24;
constexpr quint32 kWalMagic = 0x377f0682; // low bit: checksums of big-endian words
constexpr quint32 kWalVersion = 3007000;

quint32 be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint32 le32(const uchar *p)
{
    return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

// The log's running checksum over 8-byte steps.
void addChecksum(bool bigEndian, const uchar *data, qsizetype size, std::array<quint32, 2> &sum)
{
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        const quint32 x0 = bigEndian ? be32(data + i) : le32(data + i);
        const quint32 x1 = bigEndian ? be32(data + i + 4) : le32(data + i + 4);
        sum[0] += x0 + sum[1];
        sum[1] += x1 + sum[0];
    }
}

bool validPageSize(quint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

QString walPath(const QString &databasePath)
{
    return databasePath + QStringLiteral("-wal");
}

QString readIdentityFile(const QString &databasePath)
{
    QFile file;
    if (!RegularFile::openForReading(file, NotesDatabase::identityFilePath(databasePath)))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

} // namespace

std::optional<QString> WalCheck::tokenInFile(const QString &databasePath)
{
    // immutable: no lock, no log; the file's own pages only.
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(QFileInfo(databasePath).absoluteFilePath(), "/") +
        "?immutable=1";
    sqlite3 *db = nullptr;
    std::optional<QString> token;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        SqlStatement query(db, "select Token from tb_Identity where ID = 1");
        if (query.next()) token = query.text(0);
    }
    sqlite3_close_v2(db);
    return token;
}

QString WalCheck::foreignLogReason(const QString &databasePath)
{
    QFile wal;
    // Only a regular file is a log SQLite replays; anything else must not block the start.
    if (!RegularFile::openForReading(wal, walPath(databasePath))) return {};
    const QByteArray header = wal.read(kWalHeader);
    if (header.size() < kWalHeader) return {};
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const quint32 magic = be32(h);
    const quint32 walPageSize = be32(h + 8);
    if ((magic & ~1u) != kWalMagic || be32(h + 4) != kWalVersion || !validPageSize(walPageSize))
        return {}; // SQLite ignores such a log
    const bool bigEndian = magic & 1;
    std::array<quint32, 2> sum{0, 0};
    addChecksum(bigEndian, h, 24, sum);
    if (sum[0] != be32(h + 24) || sum[1] != be32(h + 28)) return {};

    // The frames SQLite would replay: those carrying the header's salts with a correct running
    // checksum, up to the last commit among them.
    quint32 committedFrames = 0, largestDatabase = 0;
    for (quint32 frame = 1;; ++frame) {
        const QByteArray bytes = wal.read(kFrameHeader + walPageSize);
        if (bytes.size() < qsizetype(kFrameHeader + walPageSize)) break;
        const auto *f = reinterpret_cast<const uchar *>(bytes.constData());
        if (be32(f) == 0 || be32(f + 8) != be32(h + 16) || be32(f + 12) != be32(h + 20)) break;
        addChecksum(bigEndian, f, 8, sum);
        addChecksum(bigEndian, f + kFrameHeader, walPageSize, sum);
        if (sum[0] != be32(f + 16) || sum[1] != be32(f + 20)) break;
        if (const quint32 databasePages = be32(f + 4)) {
            committedFrames = frame;
            largestDatabase = std::max(largestDatabase, databasePages);
        }
    }
    if (committedFrames == 0) return {};

    // The identities say for sure where both sides have one; any doubt keeps the log out.
    const QString logFor = readIdentityFile(databasePath);
    const std::optional<QString> fileIs = tokenInFile(databasePath);
    if (!logFor.isEmpty() || fileIs) {
        if (logFor.isEmpty())
            return QStringLiteral("the log has no identity, the database has one");
        if (!fileIs) return QStringLiteral("the log has an identity, the database has none");
        if (*fileIs != logFor)
            return QStringLiteral("the log was written for database %1, this one is %2")
                .arg(logFor, *fileIs);
        return {};
    }

    QFile db;
    if (!RegularFile::openForReading(db, databasePath)) return {};
    const QByteArray dbHeader = db.read(kDbHeader);
    if (dbHeader.size() < kDbHeader || !dbHeader.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {}; // the database check refuses the file itself
    const auto *d = reinterpret_cast<const uchar *>(dbHeader.constData());
    const quint32 rawPageSize = quint32(d[16]) << 8 | d[17];
    const quint32 dbPageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    // Versions 2 and 2: the file is in WAL mode; a log can only have been written after that.
    if (d[18] != 2 || d[19] != 2) return QStringLiteral("the database is not in WAL mode");
    if (dbPageSize != walPageSize)
        return QStringLiteral("page size %1 in the log, %2 in the database")
            .arg(walPageSize)
            .arg(dbPageSize);
    // Without VACUUM a database never shrinks, and a checkpoint writes no page beyond the
    // size of a commit in the log; a larger file was put there after the log was written.
    const qint64 dbPages = db.size() / dbPageSize;
    if (dbPages > qint64(largestDatabase))
        return QStringLiteral("the database has %1 pages, the log's commits at most %2")
            .arg(dbPages)
            .arg(largestDatabase);
    return {};
}

QString WalCheck::setAsideForeignLog(const QString &databasePath, QString *error)
{
    if (foreignLogReason(databasePath).isEmpty()) return {};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString target = walPath(databasePath) + QStringLiteral(".orphan-") + stamp;
    if (!QFile::rename(walPath(databasePath), target)) {
        if (error) *error = QStringLiteral("cannot rename %1").arg(walPath(databasePath));
        return {};
    }
    // The index describes the moved log only; SQLite would rebuild it, but it goes with it.
    const QString shm = databasePath + QStringLiteral("-shm");
    if (QFileInfo::exists(shm)) QFile::rename(shm, shm + QStringLiteral(".orphan-") + stamp);
    return QFileInfo(target).fileName();
}
