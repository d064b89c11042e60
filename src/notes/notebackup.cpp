#include "notebackup.h"

#include "notesconnection.h"
#include "notesearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <cstdio>

#include <unistd.h>

namespace
{

constexpr int kDaily = 7;
constexpr int kWeekly = 4;
constexpr int kMonthly = 12;

const QRegularExpression &backupName()
{
    static const QRegularExpression name(
        QStringLiteral("^UserData-(\\d{8}-\\d{6})(?:-\\d+)?\\.db$"));
    return name;
}

// A read-only connection of its own to an existing file, removed when it goes out of scope.
class ReadConnection
{
public:
    explicit ReadConnection(const QString &path)
        : m_name(QStringLiteral("kq-backup-") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=ro"));
        if (!db.open()) m_error = db.lastError().text();
    }
    ~ReadConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    ReadConnection(const ReadConnection &) = delete;
    ReadConnection &operator=(const ReadConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    const QString &error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

bool replaceFile(const QString &from, const QString &to)
{
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool syncFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.flush() && ::fsync(file.handle()) == 0;
}

// Copies a backup beside the database under a temporary name, checked and synced.
TNoteBackup::Result stage(const QString &databasePath, const QString &backupPath)
{
    TNoteBackup::Result result;
    if (std::optional<QString> problem = TNoteBackup::check(backupPath)) {
        result.error = *problem;
        return result;
    }
    const QString staged = databasePath + QStringLiteral(".restoring");
    QFile::remove(staged);
    if (!QFile::copy(backupPath, staged) || !syncFile(staged)) {
        QFile::remove(staged);
        result.error = QStringLiteral("cannot copy %1").arg(backupPath);
        return result;
    }
    result.ok = true;
    result.path = staged;
    return result;
}

// Puts the staged copy in the database's place; the result names the backup it came from.
TNoteBackup::Result publish(const QString &staged, const QString &databasePath,
                            const QString &backupPath)
{
    TNoteBackup::Result result;
    if (!replaceFile(staged, databasePath)) {
        QFile::remove(staged);
        result.error = QStringLiteral("cannot replace %1").arg(databasePath);
        return result;
    }
    result.ok = true;
    result.path = backupPath;
    return result;
}

} // namespace

QString TNoteBackup::folderOf(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backup"));
}

TNoteBackup::Result TNoteBackup::make(const QString &databasePath, const QDateTime &now)
{
    Result result;
    const QString folder = folderOf(databasePath);
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("cannot make %1").arg(folder);
        return result;
    }
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = QDir(folder).filePath(QStringLiteral("UserData-%1.db").arg(stamp));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(QStringLiteral("UserData-%1-%2.db").arg(stamp).arg(n));
    // Written under a name the listing ignores, then renamed: an interrupted copy is never
    // taken for a backup.
    const QString partial = target + QStringLiteral(".partial");
    QFile::remove(partial);
    {
        if (!QFileInfo(databasePath).isFile()) {
            result.error = QStringLiteral("missing: %1").arg(databasePath);
            return result;
        }
        ReadConnection source(databasePath);
        if (!source.error().isEmpty()) {
            result.error = source.error();
            return result;
        }
        QSqlQuery query(source.db());
        query.prepare(QStringLiteral("vacuum into ?"));
        query.bindValue(0, partial);
        if (!query.exec()) {
            result.error = NotesConnection::errorText(query);
            query.finish();
            QFile::remove(partial);
            return result;
        }
    }
    if (!syncFile(partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        result.error = QStringLiteral("cannot write %1").arg(target);
        return result;
    }
    result.ok = true;
    result.path = target;
    rotate(folder);
    return result;
}

bool TNoteBackup::dueToday(const QString &folder, const QDateTime &now)
{
    const QList<Info> infos = list(folder, false);
    return infos.isEmpty() || infos.first().time.date() != now.date();
}

QList<TNoteBackup::Info> TNoteBackup::list(const QString &folder, bool countDays)
{
    QList<Info> infos;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("UserData-*.db")}, QDir::Files);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch m = backupName().match(file.fileName());
        if (!m.hasMatch()) continue;
        const QDateTime time =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (!time.isValid()) continue;
        infos.append({file.absoluteFilePath(), time, -1});
    }
    // Newest first; copies of one second in the order they were made.
    std::sort(infos.begin(), infos.end(), [](const Info &a, const Info &b) {
        if (a.time != b.time) return a.time > b.time;
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.path > b.path;
    });
    if (countDays) {
        for (Info &info : infos) {
            ReadConnection copy(info.path);
            if (!copy.error().isEmpty()) continue;
            QSqlQuery query(copy.db());
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("select YearMonthStr, ContentBak from tb_NewKQ "
                                           "order by YearMonthStr, rowid")))
                continue;
            int days = 0;
            QString previousKey;
            bool first = true;
            while (query.next()) {
                const QString key = query.value(0).toString();
                if (!first && key == previousKey) continue;
                first = false;
                previousKey = key;
                if (!TNoteSearch::isBlank(query.value(1).toString())) ++days;
            }
            if (!query.lastError().isValid()) info.daysWithNotes = days;
        }
    }
    return infos;
}

QList<int> TNoteBackup::keptByRotation(const QList<QDateTime> &newestFirst)
{
    QSet<qint64> days, weeks, months;
    QList<int> kept;
    for (int i = 0; i < newestFirst.size(); ++i) {
        const QDate d = newestFirst[i].date();
        const qint64 day = d.toJulianDay();
        const qint64 week = (day - (d.dayOfWeek() - 1)); // Monday of the week
        const qint64 month = qint64(d.year()) * 12 + d.month();
        bool keep = false;
        // A bucket is filled by its newest copy; only the latest buckets count. The latest
        // days keep every copy: one made by hand, or before a restore, must not delete that
        // day's earlier copy, which may be the only one from before a mistake.
        if (days.contains(day) || days.size() < kDaily) {
            days.insert(day);
            keep = true;
        }
        if (!weeks.contains(week) && weeks.size() < kWeekly) {
            weeks.insert(week);
            keep = true;
        }
        if (!months.contains(month) && months.size() < kMonthly) {
            months.insert(month);
            keep = true;
        }
        if (keep) kept.append(i);
    }
    return kept;
}

QStringList TNoteBackup::rotate(const QString &folder)
{
    const QList<Info> infos = list(folder, false);
    QList<QDateTime> times;
    for (const Info &info : infos)
        times.append(info.time);
    const QList<int> kept = keptByRotation(times);
    QStringList deleted;
    int k = 0;
    for (int i = 0; i < infos.size(); ++i) {
        if (k < kept.size() && kept[k] == i) {
            ++k;
            continue;
        }
        if (QFile::remove(infos[i].path)) deleted.append(infos[i].path);
    }
    return deleted;
}

std::optional<QString> TNoteBackup::check(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile()) return QStringLiteral("missing: %1").arg(path);
    {
        // SQLite would take an empty file for an empty database; the header says for sure.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return file.errorString();
        if (file.read(16) != QByteArray("SQLite format 3\0", 16))
            return QStringLiteral("not an SQLite database");
    }
    ReadConnection connection(path);
    if (!connection.error().isEmpty()) return connection.error();
    QSqlQuery query(connection.db());
    if (!query.exec(QStringLiteral("pragma quick_check"))) return NotesConnection::errorText(query);
    if (!query.next() || query.value(0).toString() != QLatin1String("ok"))
        return QStringLiteral("quick_check: ") + query.value(0).toString();
    query.finish();
    if (!query.exec(
            QStringLiteral("select YearMonthStr, Content, ContentBak from tb_NewKQ limit 0")))
        return NotesConnection::errorText(query);
    return std::nullopt;
}

TNoteBackup::Result TNoteBackup::restore(const QString &databasePath, const QString &backupPath,
                                         const QDateTime &now)
{
    Result staged = stage(databasePath, backupPath);
    if (!staged.ok) return staged;
    // The safety copy; it also holds what the write-ahead log had not yet moved into the file.
    const Result safety = make(databasePath, now);
    if (!safety.ok) {
        QFile::remove(staged.path);
        return safety;
    }
    // The log of the old file would be replayed into the new one.
    QFile::remove(databasePath + QStringLiteral("-wal"));
    QFile::remove(databasePath + QStringLiteral("-shm"));
    return publish(staged.path, databasePath, backupPath);
}

TNoteBackup::Result TNoteBackup::restoreDamaged(const QString &databasePath,
                                                const QString &backupPath, const QDateTime &now)
{
    Result staged = stage(databasePath, backupPath);
    if (!staged.ok) return staged;
    Result result;
    const QString damaged = databasePath + QStringLiteral(".damaged-") +
                            now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFileInfo::exists(databasePath) && !QFile::rename(databasePath, damaged)) {
        QFile::remove(staged.path);
        result.error = QStringLiteral("cannot move %1 aside").arg(databasePath);
        return result;
    }
    // The log belongs to the damaged file and goes with it, under SQLite's own pairing of names.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(databasePath + suffix))
            QFile::rename(databasePath + suffix, damaged + suffix);
    return publish(staged.path, databasePath, backupPath);
}

std::optional<TNoteBackup::Info> TNoteBackup::newestUsable(const QString &folder)
{
    for (const Info &info : list(folder, false))
        if (!check(info.path)) return info;
    return std::nullopt;
}
