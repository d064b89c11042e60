#pragma once

#include "noteserror.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class NotesDatabase;

// Brings the full-text index up to the notes in the background: the stale notes (TNoteIndex;
// all of them after an upgrade) are indexed in short transactions of their own, so that a save
// waits for one of them at most. A large build also does the index's merging in such steps, with
// fts5's own merging off until it ends. The stale list and the settings kept in the index's
// config are the queue: a builder stopped or killed at any point leaves a consistent database,
// and the next one goes on where it stopped and gives the notebook its settings back.
class TIndexBuilder
{
public:
    struct Progress {
        qint64 notes = 0; // rows of the notes table
        qint64 stale = 0; // notes not yet indexed (the days being typed into included)
        bool done = false;
        double longestMs = 0; // the longest transaction, the write lock held
        // Its processor time: the wall time less the waits for a busy machine's processors.
        double longestCpuMs = 0;
        // Of the notes, those indexed: 0 ... 100.
        int percent() const;
    };
    // Called on the thread that builds: after each transaction that leaves work, and once when
    // done (also with nothing to do). Not called when stopped or failed.
    using Listener = std::function<void(const Progress &)>;

    struct Pace {
        int workMs = 3;      // work in one transaction, the write lock held
        int restMs = 8;      // between two: a save waiting for the lock takes it meanwhile
        int mergePages = 32; // pages written per step of a merge
    };

    TIndexBuilder() = default;
    ~TIndexBuilder();
    TIndexBuilder(const TIndexBuilder &) = delete;
    TIndexBuilder &operator=(const TIndexBuilder &) = delete;

    void setPace(const Pace &pace) { m_pace = pace; }
    // The days shown for typing: each keystroke would make their notes stale again, so the
    // saves index them (TNoteStore). Any thread.
    void setBusyKeys(const QStringList &keys);

    // Builds on a worker with a read-write connection of its own; again after a finished build.
    void start(const QString &databasePath, Listener listener = {});
    // Ends the work between two transactions, from any thread (the listener's too).
    void cancel();
    // Cancels and waits for the worker.
    void stop();
    bool running() const { return m_worker.joinable() && !m_finished.load(); }

    // The whole work on the calling thread and on `db`, until cancelled (no error then). A
    // database busy with another writer is waited for.
    NotesError build(NotesDatabase &db, const Listener &listener = {});

private:
    bool cancelled() const { return m_cancel.load(); }
    // Sleeps the pace's rest; false when stopped meanwhile.
    bool rest();
    // One transaction of `work`, retried while another connection writes; false when stopped.
    bool transaction(NotesDatabase &db, const std::function<NotesError()> &work, NotesError &error,
                     Progress &progress);
    // Runs `step` until it has no more to do or the pace's work time would be exceeded; once
    // at least.
    NotesError paced(const std::function<NotesError(bool &more)> &step) const;

    Pace m_pace;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QStringList m_busyKeys;
    int m_logPages = 0;
};
