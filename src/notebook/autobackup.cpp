#include "autobackup.h"

#include "services.h"

#include <QThread>
#include <QTimer>

TAutoBackup::TAutoBackup(Services &services, QString databasePath, QObject *parent)
    : QObject(parent), m_services(services), m_databasePath(std::move(databasePath))
{
}

TAutoBackup::~TAutoBackup()
{
    // The copy only reads the database and writes a file of its own; it is let to finish.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void TAutoBackup::startTimer()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &TAutoBackup::check);
    }
    m_timer->start(kCheckIntervalMs);
}

void TAutoBackup::check()
{
    if (m_thread) return;
    const QDateTime now = m_services.now();
    const bool due = m_last.isValid()
                         ? m_last.secsTo(now) >= 24 * 60 * 60
                         : TNoteBackup::dueToday(TNoteBackup::folderOf(m_databasePath), now);
    if (!due) return;
    m_started = now;
    m_thread = QThread::create(
        [this, path = m_databasePath, now] { m_result = TNoteBackup::make(path, now); });
    connect(m_thread, &QThread::finished, this, &TAutoBackup::workerDone);
    m_thread->start(QThread::LowPriority);
}

void TAutoBackup::workerDone()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_result.ok) m_last = m_started;
    emit finished(m_result);
}
