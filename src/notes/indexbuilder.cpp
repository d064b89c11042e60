#include "indexbuilder.h"

#include "noteindex.h"
#include "notesdatabase.h"
#include "notessql.h"

#include <QElapsedTimer>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace
{
// Notes per call of the index within a transaction: the time budget is checked between calls.
constexpr int kChunk = 4;
// The merge rewrites the whole index: worth it after a build, not after a day's few notes.
constexpr int kMergeAfter = 256;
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
    if (m_worker.joinable()) return;
    m_cancel = false;
    m_finished = false;
    m_worker = std::thread([this, databasePath, listener = std::move(listener)] {
        // Low priority, but never the idle class: the worker holds the write lock for a moment,
        // and a thread that only runs on an idle processor could hold it for as long as a
        // compile keeps both busy, with every save waiting.
        setpriority(PRIO_PROCESS, gettid(), 19);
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
                                NotesError &error)
{
    sqlite3 *handle = db.handle();
    for (;;) {
        if (cancelled()) return false;
        if ((error = execSql(handle, "begin immediate"))) {
            // Another program writes: its turn, then ours.
            if (error.primary() != SQLITE_BUSY && error.primary() != SQLITE_LOCKED) return true;
            error.clear();
            if (!rest()) return false;
            continue;
        }
        error = work();
        if (!error) error = execSql(handle, "commit");
        if (error) execSql(handle, "rollback");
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
    // may only cost work done again, so the commits need not wait for the disk.
    execSql(handle, "pragma synchronous = normal");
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
            error);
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
            error);
        if (!ran) return {};
        if (error) return error;
        if (merged && !rest()) return {};
    }
    progress.done = true;
    if (listener) listener(progress);
    return {};
}
