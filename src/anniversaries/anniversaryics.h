#pragma once

#include "anniversarystore.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>

class HolidayTable;

// A calendar file (iCalendar, RFC 5545) for phone and desktop calendars: each occurrence of
// the kept days as an all-day event, since most calendars cannot repeat a lunar date. UIDs
// depend only on the entry and the year it counts, so importing a newer file replaces the
// events of an older one.
struct AnniversaryCalendarOptions {
    QDate from;              // the first day covered
    int years = 20;          // from `from` up to the day before the same date `years` later
    bool alarms = true;      // an alarm at 9:00 RemindDays before, for entries with one
    QList<int> holidayYears; // the days off (休) and worked weekends (班) of these years
    QDateTime stamp;         // DTSTAMP; now when invalid
};
QByteArray AnniversaryCalendar(const QList<AnniversaryEntry> &entries,
                               const AnniversaryCalendarOptions &options,
                               const HolidayTable &holidays);
