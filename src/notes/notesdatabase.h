#pragma once

#include "noteserror.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

// The notes database Data/UserData.db on one connection of the SQLite C API. open() checks the
// file, sets the pragmas, probes the notes table and migrates (leaving the search index to
// TIndexBuilder); every other part of the notes library works on an open NotesDatabase. The
// connection is serialized: another thread may use it (a backup does) while the owner saves.
class NotesDatabase
{
public:
    enum class Mode {
        ReadWrite, // the notebook: WAL, synchronous FULL, migrated
        ReadOnly,  // search, kqnotes, backups: never writes, never creates
    };
    enum Option {
        NoOptions = 0,
        KeepSchema = 1, // no migration: the file stays as it is (tests, tools)
        QuickCheck = 2, // reads the whole file once: damage is found at open
        // The identity of this run is written when writeIdentityBeside() asks, on a worker (the
        // notebook asks after its first frame: the identity's syncs wait for the disk, which the
        // start needs for reading). Until then the connection reads through reader(); the first
        // writer (handle(), settle(), every member that writes) writes the identity first, in
        // line. Nothing is written before it, and nothing while it is being written.
        IdentityLater = 4,
        // One thread alone uses the connection (a command-line tool): SQLite takes no lock
        // around each call, which costs a search of every note a few per cent.
        OneThread = 8,
        // A reader of a few rows (the week read at start) reads pages by call rather than by
        // mapping the file: a fault in the mapping makes the kernel read a large window around
        // it (8 MB on some disks), which on a cold start competes with the window's own reads.
        FewPages = 16,
    };

    NotesDatabase() = default;
    ~NotesDatabase();
    NotesDatabase(const NotesDatabase &) = delete;
    NotesDatabase &operator=(const NotesDatabase &) = delete;

    // Never creates the file. On failure nothing stays open and the file is as it was. A
    // database of a newer schema than this program's is refused (NotesError::NewerSchema).
    NotesError open(const QString &path, Mode mode, int options = NoOptions);
    void close();

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const
    {
        settle();
        return m_db;
    }
    // For reads only: waits for an identity being written, but writes none that is due.
    sqlite3 *reader() const
    {
        if (m_identity.load(std::memory_order_acquire) == Identity::Writing) settleNow();
        return m_db;
    }
    const QString &path() const { return m_path; }
    Mode mode() const { return m_mode; }
    // Grows whenever the content was replaced under the connection (a restore): whoever keeps
    // prepared statements or knows rows drops them.
    quint64 generation() const { return m_generation; }

    int schemaVersion() const;
    // The migration at the last open: the version found, the one reached and why it stopped.
    int openedAtVersion() const { return m_openedAt; }
    const NotesError &migrationError() const { return m_migrationError; }

    // The identity token (empty before schema version 4), and the file beside the log that
    // keeps a copy of it for WalCheck.
    QString identity() const;
    static QString identityFilePath(const QString &databasePath);

    // A consistent copy into a new file `target` through SQLite's online backup API, `pages`
    // pages per step (all at once when negative), calling `pause` between steps: on the
    // connection that saves, a save waits for one step at most, and its changes go into the
    // copy without starting over. The copy gets an identity of its own. `target` must not
    // exist; on failure it is removed.
    using Pause = std::function<void()>;
    NotesError backupTo(const QString &target, int pages = -1, const Pause &pause = {},
                        const std::atomic<bool> *cancel = nullptr) const;
    // Whether a copy in steps runs in this process: a write through another connection makes
    // it start over, so background work that can wait does (TIndexBuilder).
    static bool copyingInSteps();
    // Copies a database file into this connection (the online backup API the other way), in one
    // transaction: the file, its log and every other connection see the old or the new notes.
    NotesError restoreFrom(const QString &source);

    // Reads the whole file once (what the option QuickCheck does at open). Paced for a worker:
    // after `budgetMs` of work it sleeps as long, so the disk and the processor stay with the
    // window; `cancel` stops it between two steps (NotesError::Failed "cancelled").
    NotesError quickCheck(int budgetMs = -1, const std::atomic<bool> *cancel = nullptr) const;

    // With IdentityLater: starts writing the identity on a worker, when it is due.
    void writeIdentityBeside();
    // Makes sure the identity of this run is written: waits for the worker of
    // writeIdentityBeside(), or writes a due identity in line. A writer on a connection of its
    // own must not begin before it.
    void settle() const
    {
        if (m_identity.load(std::memory_order_acquire) != Identity::Written) settleNow();
    }

    // Why `path` cannot serve as a notes database, no error when it can. Reads only.
    static NotesError probe(const QString &path, int options = QuickCheck);

private:
    NotesError openConnection(const QString &path, Mode mode, int options);
    // A new token for this run, in the file and beside it.
    void renewIdentity() const;
    QString token() const;
    void writeIdentityFile() const;
    void settleNow() const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    Mode m_mode = Mode::ReadWrite;
    quint64 m_generation = 0;
    int m_openedAt = 0;
    NotesError m_migrationError;
    enum class Identity { Written, Due, Writing };
    mutable std::mutex m_settling;
    mutable std::thread m_identityWorker;
    mutable std::atomic<Identity> m_identity{Identity::Written};
};
