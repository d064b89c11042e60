#pragma once

#include "notebackup.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>

class NotesDatabase;
class QThread;
class QTimer;
class Services;

// The housekeeping of the notes database while the window runs. The daily copy: at the first
// start of a day that has none, then 24 hours after the last good copy. It runs on a worker
// thread in small steps on the notebook's own connection, so a save waits for one step at most
// and goes into the copy; a failed copy is tried again at the next check. The thinning of every
// note's earlier versions: after each start, a few notes per turn of the event loop.
class TAutoBackup : public QObject
{
    Q_OBJECT
public:
    TAutoBackup(Services &services, NotesDatabase &db, QObject *parent = nullptr);
    ~TAutoBackup() override;

    // Starts a copy when one is due and none is running. Runs from the hourly timer.
    void check();
    void startTimer();
    // Thins the versions of every note, kThinKeysPerStep notes per step, each step its own
    // transaction when the event loop is idle; a later start begins again.
    void startThinning();
    bool thinning() const { return m_thinning; }
    static constexpr int kThinKeysPerStep = 20;
    bool running() const { return m_thread != nullptr; }
    QDateTime lastBackup() const { return m_last; }

    static constexpr int kCheckIntervalMs = 60 * 60 * 1000;
    // Pages copied per step: about a millisecond's work, far below a frame.
    static constexpr int kPagesPerStep = 64;
    // Copies the open database as the daily copy does: in steps, with a short sleep between
    // them so that the window's saves get the connection.
    static TNoteBackup::Result copyInSteps(const NotesDatabase &db, const QDateTime &now,
                                           TNoteBackup::Kind kind,
                                           const std::atomic<bool> *cancel = nullptr);

signals:
    // On the UI thread, after each copy.
    void finished(const TNoteBackup::Result &result);

private:
    void workerDone();
    void thinStep();

    Services &m_services;
    NotesDatabase &m_db;
    std::atomic<bool> m_cancel{false};
    QTimer *m_timer = nullptr;
    QThread *m_thread = nullptr;
    TNoteBackup::Result m_result; // written by the worker, read after it ended
    QDateTime m_started;
    QDateTime m_last; // the last good copy of this run
    bool m_thinning = false;
    QString m_thinnedTo; // the last key thinned
};
