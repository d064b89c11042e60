#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class AnniversaryBook;
class TChnCalendar;

// What the calendar marks, handed to it as data: the days with notes and the kept days of the
// shown month, read once when another month comes into view and again when they change, and
// the 休 and 班 marks the user may turn off.
class CalendarMarks : public QObject
{
    Q_OBJECT
public:
    // `noteDays`: the days with notes among the days given. The book must outlive the marks.
    using NoteDays = std::function<QSet<QDate>(const QList<QDate> &)>;
    CalendarMarks(TChnCalendar &calendar, NoteDays noteDays, const AnniversaryBook &book,
                  QObject *parent = nullptr);

    // Reads both for the shown month (after a date set without signals).
    void refresh();
    // Whether days have notes changed.
    void notesChanged();
    // The book was read again.
    void anniversariesChanged();

    // The 休 and 班 marks: on unless the user's file holds 0. The choice is kept for the next
    // start; false when the file could not be written.
    void loadWorkdayMarks();
    bool setWorkdayMarks(bool shown);

private:
    void monthShown();
    QList<QDate> shownDays() const;
    // The kept days' names among `days` (not empty, in order).
    QHash<QDate, QStringList> anniversariesOf(const QList<QDate> &days) const;

    TChnCalendar &m_calendar;
    NoteDays m_noteDays;
    const AnniversaryBook &m_book;
    // The month whose days the calendar holds, by the date of its first day.
    QDate m_month;
};
