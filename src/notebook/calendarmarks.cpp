/*
 * Keeps the calendar's marks for the shown month: days with notes from the NoteDays callback,
 * anniversary names from the book, and the workday-mark switch kept in a one-line file. m_month
 * remembers the first shown day, so dateChanged rebuilds only when the month changes. notesChanged
 * and anniversariesChanged resend one kind of mark for the same days.
 */
#include "calendarmarks.h"

#include "anniversarybook.h"
#include "chncalendar.h"
#include "programfolder.h"
#include "textfile.h"

namespace
{
// One value: 1 shows the 休 and 班 marks of the calendar, 0 hides them.
const QString kWorkdayMarksFile = QStringLiteral("data\\WorkdayMarks.ini");
} // namespace

CalendarMarks::CalendarMarks(TChnCalendar &calendar, NoteDays noteDays, const AnniversaryBook &book,
                             QObject *parent)
    : QObject(parent), m_calendar(calendar), m_noteDays(std::move(noteDays)), m_book(book)
{
    // The month build that follows a new date holds the old month's days; they mark nothing
    // in the new one, and its own follow at once.
    connect(&m_calendar, &TChnCalendar::dateChanged, this, &CalendarMarks::monthShown);
}

void CalendarMarks::monthShown()
{
    // On an empty day list value(0) is an invalid date, which equals an invalid m_month, so
    // nothing is rebuilt.
    if (shownDays().value(0) != m_month) refresh();
}

QList<QDate> CalendarMarks::shownDays() const
{
    return m_calendar.date().isValid() ? DaysOfShownMonth(m_calendar.date()) : QList<QDate>();
}

void CalendarMarks::refresh()
{
    const QList<QDate> days = shownDays();
    // Set even when days is empty, so the next valid month is seen as new.
    m_month = days.value(0);
    if (!days.isEmpty()) m_calendar.setMarks(m_noteDays(days), anniversariesOf(days));
}

void CalendarMarks::notesChanged()
{
    const QList<QDate> days = shownDays();
    if (!days.isEmpty()) m_calendar.setNoteDays(m_noteDays(days));
}

void CalendarMarks::anniversariesChanged()
{
    const QList<QDate> days = shownDays();
    if (!days.isEmpty()) m_calendar.setAnniversaryDays(anniversariesOf(days));
}

QHash<QDate, QStringList> CalendarMarks::anniversariesOf(const QList<QDate> &days) const
{
    QHash<QDate, QStringList> names;
    // Needs days in order and non-empty, since first and last give the range; each caller checks
    // for empty. Several anniversaries on one day are appended in the order they come.
    for (const AnniversaryDay &day :
         AnniversariesBetween(m_book.entries(), days.first(), days.last()))
        names[day.date].append(day.label);
    return names;
}

void CalendarMarks::loadWorkdayMarks()
{
    const auto file = TextFile::readLines(ProgramFolder::path(kWorkdayMarksFile));
    // A missing or empty file, or any first line other than 0, shows the marks; a line of " 0 "
    // hides them after trimming.
    m_calendar.setShowWorkdayMarks(!file || file->isEmpty() || file->first().trimmed() != u"0");
}

bool CalendarMarks::setWorkdayMarks(bool shown)
{
    m_calendar.setShowWorkdayMarks(shown);
    return TextFile::writeLines(ProgramFolder::path(kWorkdayMarksFile),
                                {shown ? QStringLiteral("1") : QStringLiteral("0")});
}
