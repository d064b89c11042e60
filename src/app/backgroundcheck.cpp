#include "backgroundcheck.h"

#include "notesdatabase.h"

#include <QMetaObject>
#include <QPointer>

#include <sched.h>

namespace
{
// Work per step before the worker yields as long again.
constexpr int kStepBudgetMs = 20;
} // namespace

TBackgroundCheck::TBackgroundCheck(QObject *parent) : QObject(parent) {}

TBackgroundCheck::~TBackgroundCheck()
{
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
}

void TBackgroundCheck::start(const QString &databasePath)
{
    if (m_worker.joinable()) return;
    m_worker = std::thread([this, databasePath] {
        // Only when nothing else wants the processor; the window never waits for the check.
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        NotesDatabase db;
        NotesError error =
            db.open(databasePath, NotesDatabase::Mode::ReadOnly, NotesDatabase::KeepSchema);
        if (!error) error = db.quickCheck(kStepBudgetMs, &m_cancel);
        db.close();
        const bool damaged = error.isDamage() && !m_cancel;
        m_done = true;
        QMetaObject::invokeMethod(
            this,
            [this, damaged, error] {
                if (damaged) emit damageFound(error);
                emit finished();
            },
            Qt::QueuedConnection);
    });
}
