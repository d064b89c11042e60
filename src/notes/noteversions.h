#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// Earlier versions of each day's note (table tb_NoteVersion). A version is the note as it
// stood just before a save replaced it. Kept: at the first save of a note after it was loaded,
// then at most one per note per ten minutes of editing (counted from the later of its last
// version and the first save since the load); never one equal to the note's previous version,
// never an empty note.
// Thinned at each keep: every version of the last 7 days, the newest of each day for 3 months,
// the newest of each month before that.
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
    static std::optional<QList<Version>> list(const QSqlDatabase &db, const QString &key,
                                              QString *error = nullptr);

    // Called inside the save's transaction, before row `rowid` of `key` is overwritten: keeps
    // the row as it stands when the rules ask for it. `sessionStart`: the time of the first
    // save since the note was loaded, invalid for that first save itself. Returns the error
    // that should fail the save, nullopt on success (including when nothing was kept). The
    // caller has made sure the database has the version table (TNotesSchema::hasVersionTable).
    // `latest`: the query that most saves stop at, prepared by prepareLatest() and kept by a
    // caller that saves at every keystroke; prepared here when null.
    static std::optional<QString> keepBeforeWrite(const QSqlDatabase &db, const QString &key,
                                                  qint64 rowid, const QDateTime &sessionStart,
                                                  const QDateTime &now,
                                                  QSqlQuery *latest = nullptr);
    static bool prepareLatest(QSqlQuery &query);

    // Which of the given times (newest first) the thinning keeps at `now`; indexes ascending.
    static QList<int> keptByThinning(const QList<QDateTime> &newestFirst, const QDateTime &now);
};
