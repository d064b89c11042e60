/*
 * Keeps the kept days in memory for the notebook window and runs their reminders. reload fills
 * m_entries from the store and clears the month cache, so the next namesOn call rebuilds its
 * by-day names. The reminder clock checks once on start, then every five minutes checks again only
 * when the date differs from the last day checked, and passes what could not be shown to its
 * notice signal.
 */
#include "anniversarybook.h"

#include "desktopnotice.h"

sqlite3 *AnniversaryBook::handle() const
{
    return m_handle ? m_handle() : nullptr;
}

void AnniversaryBook::reload()
{
    m_entries.clear();
    // Clearing m_month makes namesOn rebuild m_names from the new entries instead of serving the
    // old month.
    m_month = QDate();
    sqlite3 *db = handle();
    if (!db || !AnniversaryStore::hasTables(db)) return;
    if (const auto entries = AnniversaryStore::list(db, nullptr)) m_entries = *entries;
}

QStringList AnniversaryBook::namesOn(const QDate &day)
{
    const QDate month(day.year(), day.month(), 1);
    if (month != m_month) {
        m_month = month;
        m_names.clear();
        for (const AnniversaryDay &d :
             AnniversariesBetween(m_entries, month, month.addMonths(1).addDays(-1)))
            m_names[d.date.day()].append(d.label);
    }
    return m_names.value(day.day());
}

AnniversaryReminderClock::AnniversaryReminderClock(AnniversaryBook::Handle handle, QObject *parent)
    : QObject(parent), m_handle(std::move(handle))
{
    // A timer of minutes rather than one set for midnight: it also notices a new day after
    // the computer slept through midnight.
    m_timer.setInterval(5 * 60 * 1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (QDate::currentDate() != m_checked) check();
    });
}

void AnniversaryReminderClock::start()
{
    check();
    m_timer.start();
}

void AnniversaryReminderClock::check()
{
    sqlite3 *db = m_handle ? m_handle() : nullptr;
    if (!db) return;
    // Recorded before sending, so the timer will not check again on the same day, whatever the
    // outcome of the send.
    m_checked = QDate::currentDate();
    const ReminderOutcome outcome = SendDueReminders(
        db, m_checked,
        [](const DueReminder &due, QString *error) {
            return ShowDesktopNotice(due.summary, due.body, error);
        },
        true);
    emit notice(outcome.notShown);
}
