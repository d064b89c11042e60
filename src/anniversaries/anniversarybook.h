#pragma once

#include "anniversaryschedule.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// The kept days as the notebook window shows them: read once from the notes database and
// again after each change, their names by day for the calendar and the week.
class AnniversaryBook
{
public:
    // `handle`: the notes database's connection for reads, nullptr while it is closed.
    using Handle = std::function<sqlite3 *()>;
    explicit AnniversaryBook(Handle handle) : m_handle(std::move(handle)) {}

    // Reads the entries again (after an edit, a restore); a database before the kept days has
    // none.
    void reload();
    const QList<AnniversaryEntry> &entries() const { return m_entries; }
    // "外婆生日（八十大寿）" for each entry on the day; each month is worked out once.
    QStringList namesOn(const QDate &day);
    // The notes database's handle for reads, or nullptr while it is closed.
    sqlite3 *handle() const;

private:
    Handle m_handle;
    QList<AnniversaryEntry> m_entries;
    QDate m_month;
    QHash<int, QStringList> m_names; // by day of m_month
};

// The running notebook's reminders: a check at the start and again once the date has changed
// (past midnight, or after a suspend). What no notification server could show is handed to
// the window's notice line, and counts as shown.
class AnniversaryReminderClock : public QObject
{
    Q_OBJECT
public:
    AnniversaryReminderClock(AnniversaryBook::Handle handle, QObject *parent = nullptr);
    void start();
    void check();

signals:
    // Reminders to show in the notice line; empty when there are none left.
    void notice(const QStringList &texts);

private:
    AnniversaryBook::Handle m_handle;
    QTimer m_timer;
    QDate m_checked;
};
