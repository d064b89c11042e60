#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>

// The notes table tb_NewKQ (YearMonthStr, Content, ContentBak) on an open SQLite connection.
// Keys are always bound parameters. With two rows of one key (made outside the program) the
// first row is read and written. A save writes only the notes that differ from what this store
// last read or wrote for their key, and keeps earlier versions of them (TNoteVersions). It
// leaves the full-text index to follow at a distance (TNoteIndex): after a change of week, each
// save re-indexes one note written earlier.
class TNoteStore
{
public:
    explicit TNoteStore(QString connectionName);
    virtual ~TNoteStore();
    QString connectionName() const { return m_connection; }
    TNoteStore(const TNoteStore &) = delete;
    TNoteStore &operator=(const TNoteStore &) = delete;

    struct ReadResult {
        bool ok = false;
        QByteArray content; // empty for a missing row or an empty Content
        QString error;
    };
    virtual ReadResult readNote(const QString &key);

    struct Slot {
        QString key;
        QByteArray content; // RTF
        QString plainText;  // lines joined by CR LF
        // The stored row is left exactly as it is (a note that was refused at its load).
        bool keep = false;
    };
    // Writes all six notes in one transaction, each under its own savepoint: a failing slot is
    // rolled back alone and the others are still written. Missing rows are inserted first.
    // Returns one error text per slot, empty where the slot was written or left unchanged.
    virtual std::array<QString, 6> saveWeek(const std::array<Slot, 6> &notes);

    // The time given to kept versions; the local clock unless set.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Makes the next save of the key count as the first after a load (and so keep a version),
    // as when a window puts an earlier version back into a box.
    void startSession(const QString &key);
    // Forgets what it prepared and what it knows of the rows: the connection was closed and
    // opened again, on a file that may hold other notes (a restore).
    void reset();

private:
    QString m_connection;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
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
    quint64 m_touches = 0;
    void remember(const QString &key, Known known);
};

// A short Chinese reason for an error text of the store (SQLite's own words, in English), for
// the notice line and the questions; the English text itself goes to the tooltip. A text that
// says the database cannot be written or opened names the data folder when the folder is what
// cannot be written.
QString StoreErrorReason(const QString &detail, const QString &dataFolder);
