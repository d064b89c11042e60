/*
 * Runs the notebook's daily copy and the thinning of earlier note versions. check is driven by the
 * hourly timer that startTimer sets up. It decides whether a copy is due and starts one worker
 * thread that copies in steps. workerDone, reached through the thread's finished signal, joins the
 * thread, records the start time of a good copy and emits finished. Thinning is a chain of
 * zero-delay single shots, each thinStep its own transaction, carrying m_thinnedTo forward until
 * an empty key comes back.
 */
#include "autobackup.h"

#include "notesdatabase.h"
#include "notesschema.h"
#include "notessql.h"
#include "noteversions.h"
#include "services.h"

#include <QThread>
#include <QTimer>

TAutoBackup::TAutoBackup(Services &services, NotesDatabase &db, QObject *parent)
    : QObject(parent), m_services(services), m_db(db)
{
}

TNoteBackup::Result TAutoBackup::copyInSteps(const NotesDatabase &db, const QDateTime &now,
                                             TNoteBackup::Kind kind,
                                             const std::atomic<bool> *cancel)
{
    // Between steps of kPagesPerStep pages the worker sleeps 500 microseconds, which leaves the
    // connection free for the window's saves.
    return TNoteBackup::make(
        db, now, kind, kPagesPerStep, [] { QThread::usleep(500); }, cancel);
}

TAutoBackup::~TAutoBackup()
{
    // The copy is cut short: the connection goes away with the program.
    if (m_thread) {
        // Set before waiting so the copy can stop at a step instead of running to its end, and the
        // destructor can delete the thread.
        m_cancel = true;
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
    startThinning();
}

void TAutoBackup::startThinning()
{
    // Returns at once while a thinning runs, so a second start does not chain a second sequence of
    // steps beside the first.
    if (m_thinning || !m_db.isOpen() || !TNotesSchema::hasVersionTable(m_db.handle())) return;
    m_thinning = true;
    m_thinnedTo.clear();
    QTimer::singleShot(0, this, &TAutoBackup::thinStep);
}

void TAutoBackup::thinStep()
{
    // A busy database (another program writing) is left for the next start.
    if (execSql(m_db.handle(), "begin immediate")) {
        m_thinning = false;
        return;
    }
    NotesError error;
    const QString reached = TNoteVersions::thinStep(m_db.handle(), m_thinnedTo, kThinKeysPerStep,
                                                    m_services.now(), &error);
    // A failed step or commit is rolled back and the thinning ends, so m_thinnedTo still holds the
    // last committed key.
    if (error || execSql(m_db.handle(), "commit")) {
        execSql(m_db.handle(), "rollback");
        m_thinning = false;
        return;
    }
    m_thinnedTo = reached;
    // An empty key means the last note was passed and the sequence ends; otherwise the next step
    // starts from the key just reached.
    if (reached.isEmpty())
        m_thinning = false;
    else
        QTimer::singleShot(0, this, &TAutoBackup::thinStep);
}

void TAutoBackup::check()
{
    if (m_thread) return;
    const QDateTime now = m_services.now();
    // With no good copy in this run the backup folder decides; after one, 86400 seconds must have
    // passed since m_last.
    const bool due = m_last.isValid()
                         ? m_last.secsTo(now) >= 24 * 60 * 60
                         : TNoteBackup::dueToday(TNoteBackup::folderOf(m_db.path()), now);
    if (!due) return;
    m_started = now;
    // The lambda writes only m_result; the UI thread reads it in workerDone, after the thread has
    // ended.
    m_thread = QThread::create(
        [this, now] { m_result = copyInSteps(m_db, now, TNoteBackup::Kind::Auto, &m_cancel); });
    connect(m_thread, &QThread::finished, this, &TAutoBackup::workerDone);
    m_thread->start(QThread::LowPriority);
}

void TAutoBackup::workerDone()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // m_started rather than the finish time, so the next copy is due 24 hours after this one
    // began; a failed copy leaves m_last and is retried at the next check.
    if (m_result.ok) m_last = m_started;
    emit finished(m_result);
}
