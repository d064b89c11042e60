#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Copies of the notes database in the folder "backup" beside it, named
// UserData-YYYYMMDD-HHMMSS.db (local time; "-2", "-3" … added when a second copy is made in
// the same second). Every function opens connections of its own and may run on any thread;
// none of them writes to the notes database itself.
class TNoteBackup
{
public:
    struct Result {
        bool ok = false;
        QString path;  // the copy made or restored from
        QString error; // why it failed
    };
    struct Info {
        QString path;
        QDateTime time;         // from the name, local time
        int daysWithNotes = -1; // -1 when not counted or the copy does not open
    };

    static QString folderOf(const QString &databasePath);

    // A consistent copy (VACUUM INTO on a read-only connection of its own, so that another
    // connection may go on writing), then the rotation. A failure leaves no partial file.
    static Result make(const QString &databasePath, const QDateTime &now);

    // Whether the day of `now` has no backup yet: the check at start, before the first
    // backup of the day.
    static bool dueToday(const QString &folder, const QDateTime &now);

    // Newest first. With countDays, each copy is opened to count the days whose note is not
    // empty.
    static QList<Info> list(const QString &folder, bool countDays);

    // Keeps every copy of the 7 latest days that have copies, and the newest copy of each of
    // the 4 latest weeks (Monday to Sunday) and 12 latest months; deletes the others. Returns the
    // deleted paths.
    static QStringList rotate(const QString &folder);
    // Which of the given times (newest first) the rotation keeps; indexes ascending.
    static QList<int> keptByRotation(const QList<QDateTime> &newestFirst);

    // Why a file cannot serve as the notes database, nullopt when it can. Reads only.
    static std::optional<QString> check(const QString &path);

    // Replaces the notes database by a backup. The current database is first copied into the
    // backup folder as a backup of its own, so the restore can be undone. No connection to the
    // database may be open. Fails, touching nothing, when the backup does not pass check().
    static Result restore(const QString &databasePath, const QString &backupPath,
                          const QDateTime &now);
    // For a database that does not open: it is kept beside itself as
    // "UserData.db.damaged-YYYYMMDD-HHMMSS" (never deleted), then the backup is put in place.
    static Result restoreDamaged(const QString &databasePath, const QString &backupPath,
                                 const QDateTime &now);
    // The newest backup that passes check().
    static std::optional<Info> newestUsable(const QString &folder);
};
