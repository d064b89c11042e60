#pragma once

#include "anniversarystore.h"
#include "notesearch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

// One kept day on one date.
struct AnniversaryDay {
    QDate date;
    AnniversaryEntry entry;
    AnniversaryOccurrence occurrence;
    QString label; // 外婆生日（八十大寿）
};

// Every occurrence from..to inclusive, by date, then in the order of the entries.
QList<AnniversaryDay> AnniversariesBetween(const QList<AnniversaryEntry> &entries,
                                           const QDate &from, const QDate &to);
// The labels of the entries that fall on the day, for the week's caption and the calendar.
QStringList AnniversaryNamesOn(const QList<AnniversaryEntry> &entries, const QDate &day);

// The next day of each entry whose name holds every word (ignoring Latin case), as a search
// hit whose snippet is the day's label; soonest first.
QList<TNoteSearch::Hit> FindAnniversaries(const QList<AnniversaryEntry> &entries,
                                          const QStringList &words, const QDate &today);

// "农历四月十一", "5月21日": the date the entry keeps.
QString AnniversaryDateLabel(const AnniversaryDate &date);
// The same for the month it fell in: "农历闰四月十一" for an ordinary date kept in both months.
QString OccurrenceDateLabel(const AnniversaryDay &day);
// "明天是外婆生日（农历四月十一）"; daysAhead 0 is 今天, 1 明天, 2 后天.
QString ReminderText(const AnniversaryEntry &entry, int daysAhead);

struct DueReminder {
    AnniversaryDay day;
    int daysAhead = 0;
    QString summary; // ReminderText
    QString body;    // the date and what the day counts
};
// The reminders due on `today`: entries with a reminder whose day lies within their
// RemindDays from today on (the day itself included, for a computer that was off the day
// before).
QList<DueReminder> DueReminders(const QList<AnniversaryEntry> &entries, const QDate &today);

struct ReminderOutcome {
    bool ok = true;       // the database could be read and written
    QString error;        // why not, or why a reminder could not be shown
    QStringList sent;     // summaries shown through `notify`
    QStringList notShown; // summaries `notify` could not show
};
using ReminderNotify = std::function<bool(const DueReminder &, QString *error)>;
// Records and shows each due reminder not recorded before, so that each is shown once per
// entry and day by whichever program checks first. After the first reminder `notify` cannot
// show, the rest are not tried. Those not shown are taken back for a later check unless
// keepNotShown (the caller shows them another way).
ReminderOutcome SendDueReminders(sqlite3 *db, const QDate &today, const ReminderNotify &notify,
                                 bool keepNotShown);
