#pragma once

#include "notesdatabase.h"
#include "noteserror.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

// Copies of the notes database in the folder "backup" beside it, named
// UserData-YYYYMMDD-HHMMSS[-N]-KIND.db (local time; "-2", "-3" … when a second copy is made in
// the same second; KIND says why it was made). Copies are made through SQLite's online backup
// API under an exclusive temporary name and published by a link that never replaces a file.
class TNoteBackup
{
public:
    enum class Kind { Unknown, Auto, Manual, BeforeRestore, BeforeSync };
    // 自动, 手动, 恢复前, 同步前; 备份 for copies of older versions, whose names carry no kind.
    static QString kindName(Kind kind);

    struct Result {
        bool ok = false;
        QString path; // the copy made or restored from
        NotesError error;
        QString safetyCopy; // a restore: the copy of the notes it replaced (the damaged file)
    };
    struct Info {
        QString path;
        QDateTime time; // from the name, local time
        Kind kind = Kind::Unknown;
        qint64 size = 0;        // bytes
        int daysWithNotes = -1; // -1 when not counted or the copy does not open
    };

    static QString folderOf(const QString &databasePath);

    // A consistent copy of the open database, `pages` pages per step with `pause` between the
    // steps (see NotesDatabase::backupTo), then the rotation. A failure leaves no file.
    static Result make(const NotesDatabase &db, const QDateTime &now, Kind kind, int pages = -1,
                       const NotesDatabase::Pause &pause = {},
                       const std::atomic<bool> *cancel = nullptr);
    // The same from a file: refused (NotesError::NotNotes, NotSqlite …) unless it is a notes
    // database.
    static Result make(const QString &databasePath, const QDateTime &now, Kind kind);

    // Whether the day of `now` has no backup yet: the check at start, before the first
    // backup of the day.
    static bool dueToday(const QString &folder, const QDateTime &now);

    // Newest first. With countDays, each copy is opened to count the days whose note is not
    // empty.
    static QList<Info> list(const QString &folder, bool countDays);

    // Of the 7 latest days that have copies, each day's first and last copy and the last of
    // each kind; the newest copy of each of the 4 latest weeks (Monday to Sunday) and 12
    // latest months; deletes the others, and temporary files of copies that were cut short.
    // Returns the deleted paths.
    static QStringList rotate(const QString &folder, const QDateTime &now);
    // Which of the given copies (newest first) the rotation keeps; indexes ascending.
    static QList<int> keptByRotation(const QList<Info> &newestFirst);

    // Why a file cannot serve as the notes database, no error when it can. Reads only.
    static NotesError check(const QString &path);

    // Copies a backup into the open database. The notes it replaces are first copied into the
    // backup folder (kind BeforeRestore), so the restore can be undone. Fails, touching
    // nothing, when the backup does not pass check().
    static Result restore(NotesDatabase &db, const QString &backupPath, const QDateTime &now);
    // For a database that does not open: it is kept beside itself as
    // "UserData.db.damaged-YYYYMMDD-HHMMSS" (never deleted), then the backup is put in place.
    static Result restoreDamaged(const QString &databasePath, const QString &backupPath,
                                 const QDateTime &now);
    // The newest backup that passes check().
    static std::optional<Info> newestUsable(const QString &folder);
    // The backup to offer after damage: of those that pass check(), the one whose latest day
    // with a note is the latest, the newest of those; its daysWithNotes counted.
    static std::optional<Info> bestUsable(const QString &folder);

    // Reads every row of a damaged database that still reads, row by row, skipping what fails,
    // and puts back into `db` each day whose note differs from what `db` holds (the damaged
    // file was written after the backup `db` was restored from), keeping the replaced text as a
    // version dated `backupTime`. Returns the days put back, -1 when nothing could be read or
    // written.
    static int salvage(const QString &damagedPath, NotesDatabase &db, const QDateTime &backupTime);
};
