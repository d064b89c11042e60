/*
 * Makes, lists, rotates and restores copies of the notes database in a "backup" folder beside it.
 * make writes a copy through the database's backup into an exclusive ".partial" file, then links
 * it under a timestamped name; list only matches published names, so a half-written copy is never
 * listed. After each published copy, rotate removes partials older than ten minutes and every copy
 * that keptByRotation does not keep. restore checks the backup and makes a safety copy before
 * restoring into the open connection. restoreDamaged swaps files on disk instead, and salvage
 * copies readable rows from a damaged file into the open database.
 */
#include "notebackup.h"

#include "notesearch.h"
#include "notesschema.h"
#include "notessql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

#include <sqlite3.h>
#include <unistd.h>

namespace
{

// Counts of the latest days, weeks and months whose copies rotation keeps; they count buckets that
// hold copies, not calendar time, so seven days with copies spread over a month all count.
constexpr int kDaily = 7;
constexpr int kWeekly = 4;
constexpr int kMonthly = 12;
// A temporary copy untouched for this long was cut short (a kill, a power cut).
constexpr qint64 kStalePartialSecs = 10 * 60;

// One table for every kind: kindName, tagOf and kindOfTag all search it, so a kind missing here
// has no tag and lists as Unknown.
struct KindTag {
    TNoteBackup::Kind kind;
    const char *tag;
    const char16_t *name;
};
constexpr KindTag kKinds[] = {
    {TNoteBackup::Kind::Auto, "auto", u"自动"},
    {TNoteBackup::Kind::Manual, "manual", u"手动"},
    {TNoteBackup::Kind::BeforeRestore, "prerestore", u"恢复前"},
    {TNoteBackup::Kind::BeforeSync, "presync", u"同步前"},
};

// Captures the second stamp, the sequence number that publish adds when that second's name is
// taken, and the kind tag. A name with a tag outside this alternation does not match, so list,
// rotate and restore never see that file.
const QRegularExpression &backupName()
{
    static const QRegularExpression name(QStringLiteral(
        "^UserData-(\\d{8}-\\d{6})(?:-(\\d+))?(?:-(auto|manual|prerestore|presync))?\\.db$"));
    return name;
}

// Empty for a kind without an entry, Unknown included.
QString tagOf(TNoteBackup::Kind kind)
{
    for (const KindTag &k : kKinds)
        if (k.kind == kind) return QLatin1String(k.tag);
    return {};
}

// An absent tag (the capture is empty) gives Unknown.
TNoteBackup::Kind kindOfTag(const QString &tag)
{
    for (const KindTag &k : kKinds)
        if (tag == QLatin1String(k.tag)) return k.kind;
    return TNoteBackup::Kind::Unknown;
}

NotesError failed(const QString &detail)
{
    return NotesError::own(NotesError::Failed, detail);
}

// Publishes `partial` under the first free name of its second; link(2) never replaces a file,
// so two copies made at once by two programs both keep their own.
QString publish(const QString &partial, const QString &folder, const QDateTime &now,
                TNoteBackup::Kind kind)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = kind == TNoteBackup::Kind::Unknown ? QString() : u'-' + tagOf(kind);
    // The first name is "UserData-<stamp>-auto.db", the next "UserData-<stamp>-2-auto.db", up to
    // 999. Only EEXIST tries the next number; any other link error stops. The partial is removed
    // on every path, so a failed publish leaves no file.
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            n == 1 ? QStringLiteral("UserData-%1%2.db").arg(stamp, suffix)
                   : QStringLiteral("UserData-%1-%2%3.db").arg(stamp).arg(n).arg(suffix);
        const QString target = QDir(folder).filePath(name);
        if (::link(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) ==
            0) {
            // The copy now has two names; dropping the partial one leaves only the published name.
            QFile::remove(partial);
            return target;
        }
        if (errno != EEXIST) break;
    }
    QFile::remove(partial);
    return {};
}

// An exclusive, empty temporary file in the backup folder; empty on failure.
QString makePartial(const QString &folder)
{
    // The name ends in ".partial", which list's "*.db" filter skips and rotate's partial filter
    // matches. Auto-remove is off so the file outlives this object for backupTo to fill.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("UserData-XXXXXX.partial")));
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

// Counts distinct days whose note is not blank, reading only the first row of each key by rowid
// (the row salvage also treats as the note). Rows (k1, text), (k1, blank), (k2, blank) give 1.
// Returns -1 when the copy cannot be opened or the query fails.
int countDaysWithNotes(const QString &path)
{
    NotesDatabase copy;
    if (copy.open(path, NotesDatabase::Mode::ReadOnly, NotesDatabase::KeepSchema)) return -1;
    SqlStatement query(copy.handle(), "select YearMonthStr, ContentBak from tb_NewKQ "
                                      "order by YearMonthStr, rowid");
    int days = 0;
    QString previousKey;
    bool first = true;
    while (query.next()) {
        const QString key = query.text(0);
        // Rows arrive sorted by key and then rowid, so a key's later rows are skipped here.
        if (!first && key == previousKey) continue;
        first = false;
        previousKey = key;
        if (!TNoteSearch::isBlank(query.text(1))) ++days;
    }
    return query.error() ? -1 : days;
}

} // namespace

QString TNoteBackup::kindName(Kind kind)
{
    for (const KindTag &k : kKinds)
        if (k.kind == kind) return QString::fromUtf16(k.name);
    return QStringLiteral("备份");
}

QString TNoteBackup::folderOf(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backup"));
}

// Steps run in this order: folder, partial, backupTo, publish, rotate. Rotation runs only after a
// successful publish. The new copy is always kept, because the first item of the newest-first list
// always fills a new day bucket.
TNoteBackup::Result TNoteBackup::make(const NotesDatabase &db, const QDateTime &now, Kind kind,
                                      int pages, const NotesDatabase::Pause &pause,
                                      const std::atomic<bool> *cancel)
{
    Result result;
    const QString folder = folderOf(db.path());
    if (!QDir().mkpath(folder)) {
        result.error = failed(QStringLiteral("cannot make %1").arg(folder));
        return result;
    }
    // Written under a name the listing ignores, then published: an interrupted copy is never
    // taken for a backup.
    const QString partial = makePartial(folder);
    if (partial.isEmpty()) {
        result.error = failed(QStringLiteral("cannot write in %1").arg(folder));
        return result;
    }
    if ((result.error = db.backupTo(partial, pages, pause, cancel))) return result;
    result.path = publish(partial, folder, now, kind);
    if (result.path.isEmpty()) {
        result.error = failed(QStringLiteral("cannot name the copy in %1").arg(folder));
        return result;
    }
    result.ok = true;
    rotate(folder, now);
    return result;
}

// Opens its own read-only connection for the copy; an open error is returned with ok false.
TNoteBackup::Result TNoteBackup::make(const QString &databasePath, const QDateTime &now, Kind kind)
{
    NotesDatabase db;
    if (NotesError e =
            db.open(databasePath, NotesDatabase::Mode::ReadOnly, NotesDatabase::KeepSchema))
        return {false, {}, e, {}};
    return make(db, now, kind);
}

// Due when there is no copy, or the newest copy's stamp falls on another date than now; a copy of
// any kind counts.
bool TNoteBackup::dueToday(const QString &folder, const QDateTime &now)
{
    const QList<Info> infos = list(folder, false);
    return infos.isEmpty() || infos.first().time.date() != now.date();
}

// Only files matching backupName with a valid stamp are listed. daysWithNotes stays -1 unless
// countDays, which opens every copy.
QList<TNoteBackup::Info> TNoteBackup::list(const QString &folder, bool countDays)
{
    struct Found {
        Info info;
        int sequence;
        QDateTime written;
    };
    std::vector<Found> found;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("UserData-*.db")}, QDir::Files);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch m = backupName().match(file.fileName());
        if (!m.hasMatch()) continue;
        const QDateTime time =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (!time.isValid()) continue;
        found.push_back({{file.absoluteFilePath(), time, kindOfTag(m.captured(3)), file.size(), -1},
                         m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(),
                         file.lastModified()});
    }
    // Newest first; copies of one second in the order they were made.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        // Later seconds first, then a higher sequence, then a later write time, then the path, so
        // the order is total and the same on every run.
        if (a.info.time != b.info.time) return a.info.time > b.info.time;
        if (a.sequence != b.sequence) return a.sequence > b.sequence;
        if (a.written != b.written) return a.written > b.written;
        return a.info.path > b.info.path;
    });
    QList<Info> infos;
    for (const Found &f : found)
        infos.append(f.info);
    if (countDays)
        for (Info &info : infos)
            info.daysWithNotes = countDaysWithNotes(info.path);
    return infos;
}

// Returns indices into newestFirst in ascending order, which rotate relies on. Example on the
// newest day: auto 18:00, manual 12:00, auto 09:00. Index 0 opens the day, 1 is the day's first
// manual, and 2 is its first copy (lastOfDay), so all three are kept. An extra auto at 15:00 would
// fail all three tests and go, unless it opened a week or month.
QList<int> TNoteBackup::keptByRotation(const QList<Info> &newestFirst)
{
    QSet<qint64> days, weeks, months;
    QSet<QPair<qint64, int>> dayKinds;
    QList<int> kept;
    for (int i = 0; i < newestFirst.size(); ++i) {
        const QDate d = newestFirst[i].time.date();
        const qint64 day = d.toJulianDay();
        // dayOfWeek is 1 for Monday, so every day of a week maps to its Monday's Julian day;
        // year*12+month is distinct per month.
        const qint64 week = (day - (d.dayOfWeek() - 1)); // Monday of the week
        const qint64 month = qint64(d.year()) * 12 + d.month();
        // The list is newest first, so a different date next means this is the earliest copy of
        // its day.
        const bool lastOfDay = i + 1 == newestFirst.size() || newestFirst[i + 1].time.date() != d;
        bool keep = false;
        // A bucket is filled by its newest copy; only the latest buckets count. A latest day
        // also keeps its first copy and the last of each kind: one made by hand, or before a
        // restore, must not delete the copy from before a mistake.
        if (days.contains(day) || days.size() < kDaily) {
            const bool newKind = !dayKinds.contains({day, int(newestFirst[i].kind)});
            keep = !days.contains(day) || lastOfDay || newKind;
            days.insert(day);
            dayKinds.insert({day, int(newestFirst[i].kind)});
        }
        // A copy that opens one of the four latest weeks or twelve latest months is kept even when
        // its day is past the seven.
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

// Deletes partials whose write time is more than ten minutes before now, then every listed copy
// not kept. Returns the paths actually deleted; a file that cannot be removed is left and not
// reported.
QStringList TNoteBackup::rotate(const QString &folder, const QDateTime &now)
{
    QStringList deleted;
    const QFileInfoList partials = QDir(folder).entryInfoList(
        {QStringLiteral("UserData-*.partial*"), QStringLiteral("UserData-*.db.partial*")},
        QDir::Files);
    for (const QFileInfo &file : partials)
        if (file.lastModified().secsTo(now) > kStalePartialSecs &&
            QFile::remove(file.absoluteFilePath()))
            deleted.append(file.absoluteFilePath());
    const QList<Info> infos = list(folder, false);
    const QList<int> kept = keptByRotation(infos);
    int k = 0;
    for (int i = 0; i < infos.size(); ++i) {
        // kept is ascending, so one cursor walks it beside i.
        if (k < kept.size() && kept[k] == i) {
            ++k;
            continue;
        }
        if (QFile::remove(infos[i].path)) deleted.append(infos[i].path);
    }
    return deleted;
}

NotesError TNoteBackup::check(const QString &path)
{
    return NotesDatabase::probe(path);
}

// The backup is checked first, so a bad file costs no safety copy. A failed safety copy returns
// its own result and leaves the notes untouched.
TNoteBackup::Result TNoteBackup::restore(NotesDatabase &db, const QString &backupPath,
                                         const QDateTime &now)
{
    Result result;
    if ((result.error = check(backupPath))) return result;
    // The safety copy; it also holds what the write-ahead log had not yet moved into the file.
    const Result safety = make(db, now, Kind::BeforeRestore);
    if (!safety.ok) return safety;
    result.safetyCopy = safety.path;
    // Into the open connection, in one transaction: the log and the file stay a pair, and a
    // kill at any moment leaves the old notes or the new ones.
    if ((result.error = db.restoreFrom(backupPath))) return result;
    result.ok = true;
    result.path = backupPath;
    return result;
}

// Used when the database itself cannot be trusted. The backup is copied into a ".restoring" file
// through a read-only connection, the damaged file is moved aside under a timestamped name, and
// the staged copy is renamed into place. safetyCopy reports the damaged file's new name.
TNoteBackup::Result TNoteBackup::restoreDamaged(const QString &databasePath,
                                                const QString &backupPath, const QDateTime &now)
{
    Result result;
    if ((result.error = check(backupPath))) return result;
    const QString staged = databasePath + QStringLiteral(".restoring");
    // Removes what an interrupted earlier attempt may have left, so backupTo starts with no file.
    QFile::remove(staged);
    {
        NotesDatabase source;
        if ((result.error = source.open(backupPath, NotesDatabase::Mode::ReadOnly,
                                        NotesDatabase::KeepSchema)) ||
            (result.error = source.backupTo(staged)))
            return result;
    }
    const QString damaged = databasePath + QStringLiteral(".damaged-") +
                            now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A missing database is not an error: the staged copy simply takes its place.
    if (QFileInfo::exists(databasePath) && !QFile::rename(databasePath, damaged)) {
        QFile::remove(staged);
        result.error = failed(QStringLiteral("cannot move %1 aside").arg(databasePath));
        return result;
    }
    // The log belongs to the damaged file and goes with it, under SQLite's own pairing of names.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(databasePath + suffix))
            QFile::rename(databasePath + suffix, damaged + suffix);
    // On failure here the damaged file stays under its new name and nothing is at databasePath.
    if (std::rename(QFile::encodeName(staged).constData(),
                    QFile::encodeName(databasePath).constData()) != 0) {
        QFile::remove(staged);
        result.error = failed(QStringLiteral("cannot replace %1").arg(databasePath));
        return result;
    }
    result.ok = true;
    result.path = backupPath;
    result.safetyCopy = damaged;
    return result;
}

// The newest copy that passes probe; failing copies are skipped, and nullopt is returned when none
// passes.
std::optional<TNoteBackup::Info> TNoteBackup::newestUsable(const QString &folder)
{
    for (const Info &info : list(folder, false))
        if (!check(info.path)) return info;
    return std::nullopt;
}

// Picks the copy whose latest non-blank day is greatest. The trim also strips the ideographic
// space. If the newest copy's latest note is on k5 and an older one's on k7, the older wins; on
// equal days the newer stays. The first usable copy is always taken, even one with no notes.
std::optional<TNoteBackup::Info> TNoteBackup::bestUsable(const QString &folder)
{
    std::optional<Info> best;
    QString bestDay;
    for (Info info : list(folder, false)) {
        if (check(info.path)) continue;
        NotesDatabase copy;
        if (copy.open(info.path, NotesDatabase::Mode::ReadOnly, NotesDatabase::KeepSchema))
            continue;
        SqlStatement latest(copy.handle(),
                            "select max(YearMonthStr) from tb_NewKQ where length(trim(ContentBak, "
                            "' ' || char(9, 10, 11, 12, 13, 12288))) > 0");
        const QString day = latest.next() ? latest.text(0) : QString();
        // Newest first: a later copy wins only with a later day.
        if (!best || day > bestDay) {
            info.daysWithNotes = countDaysWithNotes(info.path);
            best = info;
            bestDay = day;
        }
    }
    return best;
}

// Returns the number of notes put back, or -1 when the file cannot be opened, yields no rows, or
// any write fails; a failure rolls back every write.
int TNoteBackup::salvage(const QString &damagedPath, NotesDatabase &db, const QDateTime &backupTime)
{
    struct Row {
        QString key;
        QByteArray content;
        QString plain;
    };
    QList<Row> rows;
    {
        sqlite3 *damaged = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(damagedPath).constData(), &damaged,
                            SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(damaged);
            return -1;
        }
        QSet<QString> keys;
        // A damaged page fails the rows on it; the next rowids are tried one by one, a bounded
        // number of them, so that reading goes on behind it.
        constexpr qint64 kGap = 2000;
        // A trace: rows read up to 100, then a failure gives next 101 and lastFailure 101. Each
        // retry without a row moves next by one, and reading stops 2000 rowids past the last
        // failure.
        qint64 next = 0, lastFailure = -1;
        SqlStatement read(damaged, "select rowid, YearMonthStr, Content, ContentBak from tb_NewKQ "
                                   "where rowid >= ? order by rowid");
        while (read.isValid()) {
            read.bind(1, next);
            bool progressed = false;
            while (read.next()) {
                next = read.integer(0) + 1;
                progressed = true;
                const QString key = read.text(1);
                if (keys.contains(key)) continue; // the first row of a key is the note
                keys.insert(key);
                rows.append({key, read.bytes(2), read.text(3)});
            }
            // No error means the query reached its end: reading is complete.
            if (!read.error()) break;
            read.reset();
            if (progressed) lastFailure = next;
            if (next - lastFailure > kGap) break;
            ++next;
        }
        sqlite3_close_v2(damaged);
    }
    if (rows.isEmpty()) return -1;

    sqlite3 *h = db.handle();
    if (execSql(h, "begin immediate")) return -1;
    const bool versions = TNotesSchema::hasVersionTable(h);
    // As in the damaged file, a key's first row by rowid is its note.
    SqlStatement current(h,
                         "select rowid, Content, ContentBak from tb_NewKQ where YearMonthStr = ? "
                         "order by rowid limit 1");
    SqlStatement insert(
        h, "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) values (?, ?, ?)");
    SqlStatement update(h, "update tb_NewKQ set Content = ?, ContentBak = ? where rowid = ?");
    SqlStatement keep(h, "insert into tb_NoteVersion (YearMonthStr, SavedAt, Content, ContentBak) "
                         "values (?, ?, ?, ?)");
    int putBack = 0;
    NotesError error;
    for (const Row &row : rows) {
        current.bind(1, row.key);
        if (current.next()) {
            const qint64 rowid = current.integer(0);
            const QByteArray content = current.bytes(1);
            const QString plain = current.text(2);
            current.reset();
            // An identical note is left alone and not counted.
            if (content == row.content && plain == row.plain) continue;
            // A non-blank current note is kept as a version, stamped with the backup's time,
            // before it is overwritten; without the version table it is simply replaced.
            if (versions && !TNoteSearch::isBlank(plain))
                error = keep.bind(1, row.key)
                            .bind(2, backupTime.toMSecsSinceEpoch())
                            .bindBlob(3, content)
                            .bind(4, plain)
                            .run();
            if (!error)
                error = update.bindBlob(1, row.content).bind(2, row.plain).bind(3, rowid).run();
        } else {
            current.reset();
            // A blank salvaged note for a day with no row adds nothing.
            if (TNoteSearch::isBlank(row.plain)) continue;
            error = insert.bind(1, row.key).bindBlob(2, row.content).bind(3, row.plain).run();
        }
        if (error) break;
        ++putBack;
    }
    // A failed commit also rolls back, and -1 is returned even when some rows were written before
    // the error.
    if (error || execSql(h, "commit")) {
        execSql(h, "rollback");
        return -1;
    }
    return putBack;
}
