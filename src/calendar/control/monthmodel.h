#pragma once

// The month shown by the calendar control, as data: a pure function of the selected date and
// the control's settings builds every cell record, the week numbers and the title texts; the
// control only paints what it returns. Marks of a day (notes, days off and working days) are
// fields of its cell, so that painting reads them like any other text or colour.
//
// A QDate names a day; the month shown is the one the day is labelled in: Julian before
// 1582-10-15, so that October 1582 runs 1-4, then 15-31, and a cell's number is its label.

#include "calendargeometry.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <QHash>
#include <QSet>

#include <array>

// The official arrangement of a day: part of a holiday period, or a weekend day worked instead.
enum class TDayMark { None, DayOff, WorkDay };

// One grid cell of the shown month (entries 1 ... 37 days, 40 ... 42 title texts).
struct TcnDateInf {
    QDate Date;         // the day of a day cell
    int DayOfMonth = 0; // as labelled
    bool Used = false;
    QString DayText; // day number, or the title text in entries 40 ... 42
    QString LunarMonth;
    QString LunarDay;
    QString CnText; // lower text actually shown
    QColor DayColor;
    QColor CnColor;
    bool HasNote = false;
    TDayMark Mark = TDayMark::None;
    QString MarkName;          // the holiday the mark belongs to, e.g. 国庆节
    QStringList Anniversaries; // kept days on the day: 外婆生日（八十大寿）
};

// What the month build reads from the control besides the date.
struct TMonthSettings {
    QColor ColorDate;
    QColor ColorCnDate;
    QColor ColorHoliday;
    QColor ColorLunarHolDay;
    QColor ColorCnHolDay;
    bool ShowWorkdayMarks = true;
    QSet<QDate> NoteDays; // days with notes; others of the month have none
    // The kept days' names by day (birthdays, anniversaries).
    QHash<QDate, QStringList> Anniversaries;
};

struct TMonthModel {
    QDate Date;              // the selected day
    int Year = 0, Month = 0; // the month shown, as labelled
    std::array<TcnDateInf, kCellEntries> Cells;
    std::array<QString, 6> WeekNums; // rows 1 ... 6
    int SelectedEntry = 0;           // entry of the selected day
    QString CnMonth;
    QString CnDay;
    QString CnDate;
    QString InfoText; // the line under the grid

    const TcnDateInf &Cell(int t) const { return Cells[t - 1]; }
};

// The month of a valid date in the years 1 ... 2100, with that date selected.
TMonthModel BuildMonthModel(const QDate &date, const TMonthSettings &settings);

// The days of the month shown for date, in order, as BuildMonthModel places them.
QList<QDate> DaysOfShownMonth(const QDate &date);
