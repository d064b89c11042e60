#pragma once

#include "noteserror.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class NotesDatabase;
class SqlStatement;
struct sqlite3;

// The notes table tb_NewKQ (YearMonthStr, Content, ContentBak) of an open NotesDatabase. Keys
// are always bound parameters. With two rows of one key (made outside the program) the first
// row is read and written. A save writes only the notes that differ from what this store last
// read or wrote for their key, never stores a box that has no row and no text, and keeps earlier
// versions of them (TNoteVersions). It leaves the full-text index to follow at a distance
// (TNoteIndex): after a change of week, each save re-indexes one note written earlier.
class TNoteStore
{
public:
    explicit TNoteStore(NotesDatabase &db);
    virtual ~TNoteStore();
    TNoteStore(const TNoteStore &) = delete;
    TNoteStore &operator=(const TNoteStore &) = delete;

    // The database, null for a store without one (a test double).
    NotesDatabase *database() const { return m_db; }

    struct ReadResult {
        bool ok = false;
        QByteArray content; // empty for a missing row or an empty Content
        NotesError error;
    };
    virtual ReadResult readNote(const QString &key);
    // The same read through a connection of the caller's (a worker's own), for the keys in
    // their order; it stops at the first failure, which ends the list.
    static QList<ReadResult> readNotes(sqlite3 *db, const QStringList &keys);

    struct Slot {
        QString key;
        QByteArray content; // RTF
        QString plainText;  // lines joined by CR LF
        // The stored row is left exactly as it is (a note that was refused at its load).
        bool keep = false;
    };
    // Writes all six notes in one transaction, each under its own savepoint: a failing slot is
    // rolled back alone and the others are still written. Missing rows are inserted first.
    // Returns one error per slot, none where the slot was written or left unchanged.
    virtual std::array<NotesError, 6> saveWeek(const std::array<Slot, 6> &notes);
    // Why the earlier version of a note written by the last save could not be kept (the note
    // itself was saved); no error when every due version was kept.
    const NotesError &versionError() const { return m_versionError; }

    // Told the six days of a save when they differ from the last save's: the days being typed
    // into, whose notes this store indexes itself (a background index builder leaves them).
    void setNewWeekListener(std::function<void(const QStringList &)> listener)
    {
        m_onNewWeek = std::move(listener);
    }
    // The time given to kept versions; the local clock unless set.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Makes the next save of the key count as the first after a load (and so keep a version),
    // as when a window puts an earlier version back into a box.
    void startSession(const QString &key);
    // Forgets what it prepared and what it knows of the rows. Done by itself when the
    // database's content was replaced (a restore).
    void reset();

protected:
    // A store without a database, for test doubles that override reading and saving.
    TNoteStore();

private:
    NotesDatabase *m_db = nullptr;
    quint64 m_generation = 0;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    std::function<void(const QStringList &)> m_onNewWeek;
    // What the database holds for recently read or written keys, as far as this store knows.
    struct Known {
        QByteArray content;
        QString plainText;
        bool rowExists = false;
        QDateTime sessionStart; // first save since the load; invalid before it
        quint64 touched = 0;
    };
    QHash<QString, Known> m_known;
    // Prepared at the first save and kept: parsing them for every keystroke was a tenth of a
    // save.
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    std::unique_ptr<SqlStatement> m_read;
    quint64 m_touches = 0;
    NotesError m_versionError;
    void remember(const QString &key, Known known);
    static ReadResult readWith(SqlStatement &read, const QString &key, Known *known);
    void followRestore();
};

// A short Chinese reason for an error of the notes library, for the notice line and the
// questions; the error's detail goes to the tooltip. An error saying the database cannot be
// written or opened names the data folder when the folder is what cannot be written.
QString StoreErrorReason(const NotesError &error, const QString &dataFolder);
