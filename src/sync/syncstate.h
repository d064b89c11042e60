#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

struct sqlite3;

// All SQL of the sync, on a connection of its own to the notes database (SQLite C API): the
// state of each day (tb_SyncDay, kept by triggers on tb_NewKQ), the notes it reads and writes,
// and the versions it keeps before it replaces a note.
class SyncState
{
public:
    SyncState() = default;
    ~SyncState();
    SyncState(const SyncState &) = delete;
    SyncState &operator=(const SyncState &) = delete;

    // Opens the notes database for reading and writing; fails on a file without the sync
    // tables (a database an older program left, or not a notes database).
    std::optional<QString> open(const QString &path);
    sqlite3 *handle() const { return m_db; }

    struct Day {
        QString href; // empty: not on the server as far as known
        QByteArray etag;
        QString base; // null: never agreed
        bool dirty = false;
    };
    // Every day with a state row, by key.
    std::optional<QHash<QString, Day>> days(QString *error);

    struct Note {
        bool exists = false;
        QByteArray rtf;
        QString text; // LF
    };
    std::optional<Note> note(const QString &key, QString *error);

    QString meta(const QString &name);
    std::optional<QString> setMeta(const QString &name, const QString &value);
    std::optional<QString> removeMeta(const QString &name);
    // The state belongs to another collection: every day is to be agreed anew, every note with
    // text uploaded.
    std::optional<QString> resetFor(const QString &collection);

    // One transaction: keeps each of `versions` (not blank, not equal to what is written) as a
    // version of the day, writes the note (row inserted when missing), and records the server's
    // side. `dirty`: the written note still has to go up (a merge); otherwise the flag is cleared.
    struct Apply {
        QString key;
        QByteArray rtf;
        QString text; // LF
        QString href;
        QByteArray etag;
        QString base;
        bool dirty = false;
        QList<Note> versions;
    };
    std::optional<QString> apply(const Apply &change, const QDateTime &now);

    // After an upload of `text`: records the server's side, and clears the flag unless the note
    // changed again meanwhile (another connection typed into it).
    std::optional<QString> recordUpload(const QString &key, const QString &href,
                                        const QByteArray &etag, const QString &text);
    // Records only the server's tag (a rewrite of the same text by the server).
    std::optional<QString> recordEtag(const QString &key, const QString &href,
                                      const QByteArray &etag);
    // The day's resource went away on the server: forgotten, to go up again if it has text.
    std::optional<QString> forgetServer(const QString &key, bool dirty);

    // Groups many records in one transaction (one write to the disk for a batch of uploads).
    std::optional<QString> begin() { return exec("begin immediate"); }
    std::optional<QString> commit() { return exec("commit"); }
    void rollback() { exec("rollback"); }

    // Days waiting to go up.
    int pendingCount();

private:
    sqlite3 *m_db = nullptr;
    std::optional<QString> exec(const char *sql);
    QString lastError() const;
};
