#pragma once

#include "notebackup.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QThread;
class QTimer;
class Services;

// The daily copy of the notes database: at the first start of a day that has none, then 24
// hours after the last good copy. The copy runs on a worker thread with connections of its own,
// so typing never waits for it; a failed copy is tried again at the next check.
class TAutoBackup : public QObject
{
    Q_OBJECT
public:
    TAutoBackup(Services &services, QString databasePath, QObject *parent = nullptr);
    ~TAutoBackup() override;

    // Starts a copy when one is due and none is running. Runs from the hourly timer.
    void check();
    void startTimer();
    bool running() const { return m_thread != nullptr; }
    QDateTime lastBackup() const { return m_last; }

    static constexpr int kCheckIntervalMs = 60 * 60 * 1000;

signals:
    // On the UI thread, after each copy.
    void finished(const TNoteBackup::Result &result);

private:
    void workerDone();

    Services &m_services;
    QString m_databasePath;
    QTimer *m_timer = nullptr;
    QThread *m_thread = nullptr;
    TNoteBackup::Result m_result; // written by the worker, read after it ended
    QDateTime m_started;
    QDateTime m_last; // the last good copy of this run
};
