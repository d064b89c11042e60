/*
 * Turns stored entries into dated occurrences and the features built on them. AnniversariesBetween
 * expands each entry year by year through OccurrencesInYear, and the name lookup, the reminders
 * and the calendar export all read its list. FindAnniversaries instead takes only the next
 * occurrence of each matching entry. DueReminders picks the occurrences inside each entry's
 * reminder window, and SendDueReminders claims each one in the database before calling notify.
 */
#include "anniversaryschedule.h"

#include "daycaption.h"

#include <QDateTime>

#include <algorithm>

namespace
{

// Converts the day count used by the date code into a QDate through the Julian day number.
QDate toQDate(long long n)
{
    return QDate::fromJulianDay(daycount::JulianDayOfDay(n));
}

QString dayText(const QDate &date)
{
    // Takes the month-day and weekday wording from DayCaptionOf and puts the Gregorian year in
    // front.
    const DayCaption caption = DayCaptionOf(daycount::DayOfJulianDay(date.toJulianDay()));
    return QStringLiteral("%1年%2 %3")
        .arg(date.year())
        .arg(QString::fromStdString(caption.monthDay), QString::fromStdString(caption.weekday));
}

} // namespace

QList<AnniversaryDay> AnniversariesBetween(const QList<AnniversaryEntry> &entries,
                                           const QDate &from, const QDate &to)
{
    QList<AnniversaryDay> out;
    if (!from.isValid() || !to.isValid() || to < from) return out;
    // Every Gregorian year the span touches is asked for occurrences. In the first and last years
    // some of them may lie before from or after to, so each is checked against both ends.
    for (const AnniversaryEntry &entry : entries)
        for (int y = from.year(); y <= to.year(); ++y)
            for (const AnniversaryOccurrence &o : OccurrencesInYear(entry.date, y)) {
                const QDate date = toQDate(o.day);
                if (date < from || date > to) continue;
                const QString label = QString::fromStdString(
                    AnniversaryLabel(entry.name.toStdString(), entry.date, entry.kind, o));
                out.append(AnniversaryDay{date, entry, o, label});
            }
    // A stable sort keeps the entry order, and each entry's year order, among occurrences on the
    // same date.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto &a, const auto &b) { return a.date < b.date; });
    return out;
}

QStringList AnniversaryNamesOn(const QList<AnniversaryEntry> &entries, const QDate &day)
{
    QStringList names;
    for (const AnniversaryDay &d : AnniversariesBetween(entries, day, day))
        names.append(d.label);
    return names;
}

QList<TNoteSearch::Hit> FindAnniversaries(const QList<AnniversaryEntry> &entries,
                                          const QStringList &words, const QDate &today)
{
    QList<TNoteSearch::Hit> hits;
    // An empty word list would match every entry through all_of, so it returns nothing instead.
    if (words.isEmpty()) return hits;
    for (const AnniversaryEntry &e : entries) {
        if (!std::all_of(words.begin(), words.end(),
                         [&](const QString &w) { return e.name.contains(w, Qt::CaseInsensitive); }))
            continue;
        const auto next = NextOccurrence(e.date, daycount::DayOfJulianDay(today.toJulianDay()));
        // An entry with no coming occurrence is left out.
        if (!next) continue;
        const QString label =
            QString::fromStdString(AnniversaryLabel(e.name.toStdString(), e.date, e.kind, *next));
        // The highlight marks where the first word first appears in the label. indexOf gives -1
        // when the label does not hold it.
        hits.append(TNoteSearch::Hit{toQDate(next->day), label,
                                     label.indexOf(words.first(), 0, Qt::CaseInsensitive),
                                     words.first().size()});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto &a, const auto &b) { return a.date < b.date; });
    return hits;
}

QString AnniversaryDateLabel(const AnniversaryDate &date)
{
    const QString text = QString::fromStdString(AnniversaryDateText(date));
    return date.lunar ? QStringLiteral("农历") + text : text;
}

QString OccurrenceDateLabel(const AnniversaryDay &day)
{
    AnniversaryDate date = day.entry.date;
    // Takes the leap flag from the occurrence, so an entry kept in both months reads as the leap
    // month in that month's occurrence.
    date.leap = day.occurrence.leap;
    return AnniversaryDateLabel(date);
}

QString ReminderText(const AnniversaryEntry &entry, int daysAhead)
{
    const QString when = daysAhead == 0   ? QStringLiteral("今天")
                         : daysAhead == 1 ? QStringLiteral("明天")
                         : daysAhead == 2 ? QStringLiteral("后天")
                                          : QStringLiteral("%1天后").arg(daysAhead);
    return QStringLiteral("%1是%2（%3）").arg(when, entry.name, AnniversaryDateLabel(entry.date));
}

QList<DueReminder> DueReminders(const QList<AnniversaryEntry> &entries, const QDate &today)
{
    // The widest window bounds one scan. With windows of 3 and 7 days, it scans today to today+7,
    // and each occurrence is then checked against its own entry's window.
    int longest = 0;
    for (const AnniversaryEntry &e : entries)
        longest = std::max(longest, e.remindDays);
    QList<DueReminder> out;
    for (const AnniversaryDay &day : AnniversariesBetween(entries, today, today.addDays(longest))) {
        const int ahead = static_cast<int>(today.daysTo(day.date));
        // An occurrence 5 days ahead of an entry with remindDays 3 is dropped. One falling today
        // (ahead 0) passes for any positive window.
        if (day.entry.remindDays <= 0 || ahead > day.entry.remindDays) continue;
        const std::string count =
            AnniversaryCountText(day.entry.date, day.entry.kind, day.occurrence);
        QString body = dayText(day.date);
        // The count text is optional, and an empty one adds no comma.
        if (!count.empty()) body += QStringLiteral("，") + QString::fromStdString(count);
        out.append(DueReminder{day, ahead, ReminderText(day.entry, ahead), body});
    }
    return out;
}

ReminderOutcome SendDueReminders(sqlite3 *db, const QDate &today, const ReminderNotify &notify,
                                 bool keepNotShown)
{
    ReminderOutcome outcome;
    // With the tables missing, nothing is due and ok stays true.
    if (!AnniversaryStore::hasTables(db)) return outcome; // a database before the step
    const auto entries = AnniversaryStore::list(db, &outcome.error);
    if (!entries) {
        outcome.ok = false;
        return outcome;
    }
    bool notifying = true;
    for (const DueReminder &due : DueReminders(*entries, today)) {
        // The claim is an insert-or-ignore, so a checker that finds the row already there gets
        // false and skips the reminder.
        const auto claimed =
            AnniversaryStore::claimReminder(db, due.day.entry.id, due.day.date,
                                            QDateTime::currentMSecsSinceEpoch(), &outcome.error);
        if (!claimed) {
            outcome.ok = false;
            return outcome;
        }
        if (!*claimed) continue;
        // Once notify fails, notifying stays false, so later reminders skip notify and go straight
        // to notShown.
        if (notifying && notify(due, &outcome.error)) {
            outcome.sent.append(due.summary);
            continue;
        }
        notifying = false;
        outcome.notShown.append(due.summary);
        if (keepNotShown) continue;
        QString releaseError;
        // Deleting the claim lets a later check claim and show the reminder again.
        if (!AnniversaryStore::releaseReminder(db, due.day.entry.id, due.day.date, &releaseError)) {
            // A database error ends the run at once; reminders already sent stay recorded.
            outcome.ok = false;
            outcome.error = releaseError;
            return outcome;
        }
    }
    return outcome;
}
