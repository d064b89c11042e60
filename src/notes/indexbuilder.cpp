#include "indexbuilder.h"

#include "noteindex.h"
#include "notesdatabase.h"
#include "notessql.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>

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
// Builds of this many notes merge the index themselves, at the end into one segment: that
// rewrites the whole index, worth it after a large build, not after a day's few notes.
constexpr int kMergeAfter = 256;
// Log pages after which the builder copies the log back into the file.
constexpr int kCheckpointPages = 200;

// A large build merges the index itself, in steps between its transactions: fts5 would merge
// inside whichever write made a level full, all of the level at once (tens of milliseconds
// holding the write lock on a notebook of years, a save waiting). The notebook's own settings are
// kept in the index's config beside fts5's, so that a build killed halfway is finished and the
// settings restored by the next one; a key that was absent (fts5's default) is kept as null.
constexpr const char *kTakeOver =
    "insert or ignore into tb_NewKQ_fts_config (k, v) values "
    "('kq-saved-automerge', (select v from tb_NewKQ_fts_config where k = 'automerge')), "
    "('kq-saved-crisismerge', (select v from tb_NewKQ_fts_config where k = 'crisismerge'));"
    "insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) values ('automerge', 0);"
    // Never reached while the steps keep up: a safety net against fts5's limit of segments.
    "insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) values ('crisismerge', 1000);";
// fts5's defaults (4 and 16) stand for an absent key; the fts5 writes tell the other
// connections to read the config again, and the absent keys are then made absent again.
constexpr const char *kGiveBack =
    "insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) select 'automerge', "
    "coalesce((select v from tb_NewKQ_fts_config where k = 'kq-saved-automerge'), 4);"
    "insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) select 'crisismerge', "
    "coalesce((select v from tb_NewKQ_fts_config where k = 'kq-saved-crisismerge'), 16);"
    "delete from tb_NewKQ_fts_config where k in ('automerge', 'crisismerge') and "
    "(select s.v from tb_NewKQ_fts_config s where s.k = 'kq-saved-' || tb_NewKQ_fts_config.k) "
    "is null;"
    "delete from tb_NewKQ_fts_config where k in ('kq-saved-automerge', 'kq-saved-crisismerge');";

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One step of merging, `pages` pages written at most. Negative: every segment into one (fts5's
// 'optimize' in steps); positive: the fullest level, when it holds 'usermerge' segments or more.
// `found` tells whether there was anything to merge.
NotesError mergeStep(sqlite3 *db, int pages, bool &found)
{
    const QByteArray sql =
        QByteArray("insert into tb_NewKQ_fts (tb_NewKQ_fts, rank) values ('merge', ") +
        QByteArray::number(pages < 0 ? std::min(pages, -1) : std::max(pages, 1)) + ')';
    // A step that found something to merge counts as two changes or more.
    const int before = sqlite3_total_changes(db);
    NotesError error = execSql(db, sql.constData());
    found = !error && sqlite3_total_changes(db) - before >= 2;
    return error;
}

bool mergingTakenOver(sqlite3 *db)
{
    return queryInteger(
               db, "select count(*) from tb_NewKQ_fts_config where k = 'kq-saved-automerge'") > 0;
}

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
        const double cpuBefore = threadCpuMs();
        error = work();
        if (!error) error = execSql(handle, "commit");
        if (error) execSql(handle, "rollback");
        progress.longestMs = std::max(progress.longestMs, held.nsecsElapsed() / 1e6);
        progress.longestCpuMs = std::max(progress.longestCpuMs, threadCpuMs() - cpuBefore);
        // The log is copied back in small parts, after the lock was let go: left to grow, it
        // would be copied at the commit that takes it past SQLite's limit, maybe a save's.
        if (m_logPages >= kCheckpointPages) {
            execSql(handle, "pragma wal_checkpoint(passive)");
            m_logPages = 0;
        }
        return true;
    }
}

NotesError TIndexBuilder::paced(const std::function<NotesError(bool &more)> &step) const
{
    // Another step only when one as long as the longest so far still fits: the pace's work is
    // what a save may wait for, on a busy machine too.
    QElapsedTimer spent;
    spent.start();
    qint64 longest = 0;
    for (;;) {
        const qint64 before = spent.nsecsElapsed();
        bool more = false;
        if (NotesError e = step(more)) return e;
        const qint64 after = spent.nsecsElapsed();
        longest = std::max(longest, after - before);
        if (!more || cancelled() || after + longest > m_pace.workMs * 1000000LL) return {};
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
    // A large build, or what a killed one left: the segments that its transactions make are
    // merged in the steps below, not by fts5 inside one of them.
    bool ownMerging = mergingTakenOver(handle);
    if (!ownMerging && queryInteger(handle, "select count(*) from tb_NoteStale") >= kMergeAfter) {
        if (!transaction(
                db, [&] { return execSql(handle, kTakeOver); }, error, progress))
            return {};
        if (error) return error;
        ownMerging = true;
    }
    bool exhausted = false;
    while (!exhausted) {
        QStringList busy;
        {
            std::lock_guard lock(m_mutex);
            busy = m_busyKeys;
        }
        // The last commit may have filled a level (fts5's 'usermerge' segments): merged first,
        // as fts5 would, so that search reads few segments during the build and fts5's limit
        // is never reached; then notes, with what is left of the work time.
        bool merging = ownMerging;
        const bool ran = transaction(
            db,
            [&] {
                return paced([&](bool &more) {
                    if (merging) {
                        if (NotesError e = mergeStep(handle, m_pace.mergePages, merging)) return e;
                        more = merging;
                        if (merging) return NotesError();
                    }
                    int done = 0;
                    NotesError e = index.catchUp(kChunk, busy, &done);
                    more = done > 0;
                    exhausted = !more;
                    return e;
                });
            },
            error, progress);
        if (!ran) return {};
        if (error) return error;
        progress.stale = queryInteger(handle, "select count(*) from tb_NoteStale");
        if (exhausted) break;
        if (listener && progress.stale > 0) listener(progress);
        if (!rest()) return {};
    }

    if (ownMerging) {
        // Then all of them into one, as a single build would have made it: search reads one
        // segment, and the small ones of later saves merge among themselves rather than with
        // the whole index in the middle of typing.
        for (bool merging = true; merging;) {
            const bool ran = transaction(
                db,
                [&] {
                    return paced([&](bool &more) {
                        NotesError e = mergeStep(handle, -m_pace.mergePages, merging);
                        more = merging;
                        return e;
                    });
                },
                error, progress);
            if (!ran) return {};
            if (error) return error;
            if (merging && !rest()) return {};
        }
        // Only what this build took: a restore meanwhile brought the settings of its copy.
        if (!transaction(
                db,
                [&] {
                    return mergingTakenOver(handle) ? execSql(handle, kGiveBack) : NotesError();
                },
                error, progress))
            return {};
        if (error) return error;
    }
    progress.done = true;
    if (listener) listener(progress);
    return {};
}
