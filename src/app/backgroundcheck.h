#pragma once

#include "noteserror.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// The damage check of a notes database that was closed cleanly, off the start: it reads the
// whole file on a worker of idle priority with a connection of its own, pausing between steps,
// and tells the owner's thread what it found. Dropping it stops the worker.
class TBackgroundCheck : public QObject
{
    Q_OBJECT
public:
    explicit TBackgroundCheck(QObject *parent = nullptr);
    ~TBackgroundCheck() override;

    void start(const QString &databasePath);
    bool running() const { return m_worker.joinable() && !m_done.load(); }

signals:
    // The check ran to its end: no error for a sound file. A check that could not run (busy,
    // cancelled) says nothing: the next start checks again.
    void damageFound(const NotesError &error);
    void finished();

private:
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
};
