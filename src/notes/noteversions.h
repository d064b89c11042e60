#pragma once

#include "noteserror.h"
#include "notessql.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class NotesDatabase;
struct sqlite3;

// Earlier versions of each day's note (table tb_NoteVersion). A version is the note as it
// stood just before a save replaced it. Kept: at the first save of a note after it was loaded,
// then at most one per note per ten minutes of editing (counted from the later of its last
// version and the first save since the load); never one equal to the note's previous version,
// never a note without text.
// Thinned at each keep, and for every note in the background: every version of the last 7
// days, the newest of each day for 3 months, the newest of each month before that.
class TNoteVersions
{
public:
    static constexpr qint64 kMinimumGapMs = 10 * 60 * 1000;

    struct Version {
        qint64 id = 0;
        QDateTime savedAt;  // local time
        QByteArray content; // RTF
        QString plainText;  // lines joined by CR LF
        // Bytes of the plain text in UTF-8, and its first line that is not blank.
        qsizetype size() const { return plainText.toUtf8().size(); }
        QString firstLine() const;
    };
    // The versions of a key, newest first; an empty list when the database has none.
    static std::optional<QList<Version>> list(NotesDatabase &db, const QString &key,
                                              NotesError *error = nullptr);

    // The statements that a caller saving at every keystroke keeps prepared.
    struct Statements {
        explicit Statements(sqlite3 *db);
        SqlStatement latest, current, previous, insert, times, remove;
    };
    // Called inside the save's transaction, before row `rowid` of `key` is overwritten: keeps
    // the row as it stands when the rules ask for it. `sessionStart`: the time of the first
    // save since the note was loaded, invalid for that first save itself. The caller has made
    // sure the database has the version table (TNotesSchema::hasVersionTable).
    static NotesError keepBeforeWrite(Statements &s, const QString &key, qint64 rowid,
                                      const QDateTime &sessionStart, const QDateTime &now);

    // Thins the versions of up to `keys` notes whose key follows `after` (in key order), in the
    // caller's transaction. Returns the last key done, empty when the end was reached: the next
    // call starts after it, so a long thinning goes in bounded steps and resumes after a stop.
    static QString thinStep(sqlite3 *db, const QString &after, int keys, const QDateTime &now,
                            NotesError *error = nullptr);

    // Which of the given times (newest first) the thinning keeps at `now`; indexes ascending.
    static QList<int> keptByThinning(const QList<QDateTime> &newestFirst, const QDateTime &now);
};
