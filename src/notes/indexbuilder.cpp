#include "indexbuilder.h"

#include "noteindex.h"
#include "notesdatabase.h"
#include "notessql.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>

namespace
{

// Pages in the log after the last commit of the builder's connection.
int countLog(void *pages, sqlite3 *, const char *, int count)
{
    *static_cast<int *>(pages) = count;
    return SQLITE_OK;
}

// Notes per call of the index within a transaction: the time budget is checked between calls.
constexpr int kChunk = 2;
// The merge rewrites the whole index: worth it after a build, not after a day's few notes.
constexpr int kMergeAfter = 256;
// Log pages after which the builder copies the log back into the file.
constexpr int kCheckpointPages = 200;

} // namespace

int TIndexBuilder::Progress::percent() const
{
    if (notes <= 0) return 100;
    return int(std::clamp<qint64>((notes - stale) * 100 / notes, 0, 100));
}

TIndexBuilder::~TIndexBuilder()
{
    stop();
}

void TIndexBuilder::setBusyKeys(const QStringList &keys)
{
    std::lock_guard lock(m_mutex);
    m_busyKeys = keys;
}

void TIndexBuilder::start(const QString &databasePath, Listener listener)
{
    if (running()) return;
    // A builder that finished is started again for notes that became stale since (a restore).
    if (m_worker.joinable()) m_worker.join();
    m_cancel = false;
    m_finished = false;
    // Kept in the background by its pauses, not by a lower priority: the processor time it takes
    // is spent holding the write lock, and a thread of low priority on a busy machine held it
    // for most of a second while saves waited (they give up after 200 ms).
    m_worker = std::thread([this, databasePath, listener = std::move(listener)] {
        NotesDatabase db;
        NotesError error =
            db.open(databasePath, NotesDatabase::Mode::ReadWrite, NotesDatabase::KeepSchema);
        if (!error) error = build(db, listener);
        if (error && !cancelled())
            qWarning("kqnotebook: search index: %s", qPrintable(error.detail));
        m_finished = true;
    });
}

void TIndexBuilder::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_wake.notify_all();
}

void TIndexBuilder::stop()
{
    cancel();
    if (m_worker.joinable()) m_worker.join();
}

bool TIndexBuilder::rest()
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(m_pace.restMs),
                            [this] { return cancelled(); });
}

bool TIndexBuilder::transaction(NotesDatabase &db, const std::function<NotesError()> &work,
                                NotesError &error, Progress &progress)
{
    sqlite3 *handle = db.handle();
    for (;;) {
        if (cancelled()) return false;
        // The daily copy of the window's connection would start over at each of our commits.
        if (NotesDatabase::copyingInSteps()) {
            if (!rest()) return false;
            continue;
        }
        if ((error = execSql(handle, "begin immediate"))) {
            // Another program writes: its turn, then ours.
            if (error.primary() != SQLITE_BUSY && error.primary() != SQLITE_LOCKED) return true;
            error.clear();
            if (!rest()) return false;
            continue;
        }
        QElapsedTimer held;
        held.start();
        error = work();
        if (!error) error = execSql(handle, "commit");
        if (error) execSql(handle, "rollback");
        progress.longestMs = std::max(progress.longestMs, held.nsecsElapsed() / 1e6);
        // The log is copied back in small parts, after the lock was let go: left to grow, it
        // would be copied at the commit that takes it past SQLite's limit, maybe a save's.
        if (m_logPages >= kCheckpointPages) {
            execSql(handle, "pragma wal_checkpoint(passive)");
            m_logPages = 0;
        }
        return true;
    }
}

NotesError TIndexBuilder::build(NotesDatabase &db, const Listener &listener)
{
    sqlite3 *handle = db.handle();
    if (!handle) return NotesError::own(NotesError::Failed, QStringLiteral("not open"));
    Progress progress;
    if (!TNoteIndex::keptLazily(handle)) {
        progress.done = true;
        if (listener) listener(progress);
        return {};
    }
    // What is indexed here is safe at every commit: the stale list goes with it. A power cut
    // may only cost work done again, so the commits need not wait for the disk. The
    // connection gets its settings back: it may be one that saves.
    struct Settings {
        sqlite3 *handle;
        qint64 synchronous = queryInteger(handle, "pragma synchronous", 2);
        ~Settings()
        {
            sqlite3_wal_autocheckpoint(handle, 1000); // SQLite's own default
            execSql(handle, QByteArray("pragma synchronous = ") + QByteArray::number(synchronous));
        }
    } settings{handle};
    execSql(handle, "pragma synchronous = normal");
    sqlite3_wal_hook(handle, countLog, &m_logPages);
    progress.notes = queryInteger(handle, "select count(*) from tb_NewKQ");
    TNoteIndex index(handle);
    NotesError error;
    bool exhausted = false;
    int indexed = 0;
    while (!exhausted) {
        QStringList busy;
        {
            std::lock_guard lock(m_mutex);
            busy = m_busyKeys;
        }
        const bool ran = transaction(
            db,
            [&]() -> NotesError {
                QElapsedTimer spent;
                spent.start();
                do {
                    int done = 0;
                    if (NotesError e = index.catchUp(kChunk, busy, &done)) return e;
                    exhausted = done == 0;
                    indexed += done;
                } while (!exhausted && !cancelled() && spent.elapsed() < m_pace.workMs);
                return {};
            },
            error, progress);
        if (!ran) return {};
        if (error) return error;
        progress.stale = queryInteger(handle, "select count(*) from tb_NoteStale");
        if (exhausted) break;
        if (listener && progress.stale > 0) listener(progress);
        if (!rest()) return {};
    }

    // The segments that the transactions left, merged a few pages at a time into one, as a
    // single build would have made it: search reads one segment, and the small ones of later
    // saves merge among themselves rather than with the whole index in the middle of typing.
    // A step that found something to merge counts as two changes or more.
    const QByteArray merge =
        QByteArray("insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) values ('merge', ") +
        QByteArray::number(-std::max(m_pace.mergePages, 1)) + ')';
    for (bool merged = indexed >= kMergeAfter; merged;) {
        const bool ran = transaction(
            db,
            [&]() -> NotesError {
                const int before = sqlite3_total_changes(handle);
                NotesError e = execSql(handle, merge.constData());
                merged = !e && sqlite3_total_changes(handle) - before >= 2;
                return e;
            },
            error, progress);
        if (!ran) return {};
        if (error) return error;
        if (merged && !rest()) return {};
    }
    progress.done = true;
    if (listener) listener(progress);
    return {};
}
