#pragma once

// The month-view Chinese calendar control: one Gregorian month in a grid of seven weekday
// columns (Sunday first) and six week rows, each day with its lunar text below the day number,
// a title bar with month and year spinners and menus, and an info line with the full lunar date.
// Every way of changing the date ends in setDate, whose month build emits dateChanged and
// OnChange. Days before 1582-10-15 are shown under their Julian dates (see monthmodel.h).

#include "calendargeometry.h"
#include "monthmodel.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPainter;
class TDateGrid;
class TUpDown;

class TChnCalendar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ShowTitle READ ShowTitle WRITE setShowTitle)
    Q_PROPERTY(bool ShowWeekNum READ ShowWeekNum WRITE setShowWeekNum)
    Q_PROPERTY(bool ShowFrame READ ShowFrame WRITE setShowFrame)
    Q_PROPERTY(bool ShowBackYearMonth READ ShowBackYearMonth WRITE setShowBackYearMonth)
    Q_PROPERTY(bool ShowWeekNumLine READ ShowWeekNumLine WRITE setShowWeekNumLine)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE setHideSelection)
    Q_PROPERTY(QFont FontDate READ FontDate WRITE setFontDate)
    Q_PROPERTY(QFont FontCnDate READ FontCnDate WRITE setFontCnDate)
    Q_PROPERTY(QColor ColorTitleWeekLine READ ColorTitleWeekLine WRITE setColorTitleWeekLine)
    Q_PROPERTY(QColor ColorTitleWeekEnd READ ColorTitleWeekEnd WRITE setColorTitleWeekEnd)
    Q_PROPERTY(QColor ColorTitleWeek READ ColorTitleWeek WRITE setColorTitleWeek)
    Q_PROPERTY(QColor ColorCnDate READ ColorCnDate WRITE setColorCnDate)
    Q_PROPERTY(QColor ColorDate READ ColorDate WRITE setColorDate)
    Q_PROPERTY(QColor ColorHoliday READ ColorHoliday WRITE setColorHoliday)
    Q_PROPERTY(QColor ColorLunarHolDay READ ColorLunarHolDay WRITE setColorLunarHolDay)
    Q_PROPERTY(QColor ColorCnHolDay READ ColorCnHolDay WRITE setColorCnHolDay)
    Q_PROPERTY(QColor ColorSelectedStart READ ColorSelectedStart WRITE setColorSelectedStart)
    Q_PROPERTY(QColor ColorSelectedEnd READ ColorSelectedEnd WRITE setColorSelectedEnd)
    Q_PROPERTY(QColor ColorSelectedFrame READ ColorSelectedFrame WRITE setColorSelectedFrame)
    Q_PROPERTY(QColor ColorWeekNum READ ColorWeekNum WRITE setColorWeekNum)
    Q_PROPERTY(QColor ColorShowFrame READ ColorShowFrame WRITE setColorShowFrame)
    Q_PROPERTY(QColor ColorBackYear READ ColorBackYear WRITE setColorBackYear)
    Q_PROPERTY(QColor ColorBackMonth READ ColorBackMonth WRITE setColorBackMonth)
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(double DateTime READ DateTime WRITE setDateTime NOTIFY OnChange)
    Q_PROPERTY(QString CnDate READ CnDate)
    Q_PROPERTY(QString CnMonth READ CnMonth)
    Q_PROPERTY(QString CnDay READ CnDay)
    Q_PROPERTY(QImage BackGround READ BackGround WRITE setBackGround)
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(int AlphaBlend READ AlphaBlend WRITE setAlphaBlend)
    Q_PROPERTY(bool ShowWorkdayMarks READ ShowWorkdayMarks WRITE setShowWorkdayMarks)

public:
    // Builds the children. The menus, the first grid layout, the current moment and the title
    // bar follow when the control is first shown, whatever was set before.
    explicit TChnCalendar(QWidget *parent = nullptr);
    ~TChnCalendar() override;

    bool ShowTitle() const { return FShowTitle; }
    void setShowTitle(bool value);
    bool ShowWeekNum() const { return FShowWeekNum; }
    void setShowWeekNum(bool value);
    bool ShowFrame() const { return FShowFrame; }
    void setShowFrame(bool value) { Set(FShowFrame, value, Refresh::Background); }
    bool ShowBackYearMonth() const { return FShowBackYearMonth; }
    void setShowBackYearMonth(bool value) { Set(FShowBackYearMonth, value, Refresh::Background); }
    bool ShowWeekNumLine() const { return FShowWeekNumLine; }
    void setShowWeekNumLine(bool value) { Set(FShowWeekNumLine, value, Refresh::Grid); }
    bool HideSelection() const { return FHideSelection; }
    // Painting reads it, so the selection shows or hides at once.
    void setHideSelection(bool value) { Set(FHideSelection, value, Refresh::Grid); }

    // The fonts' colours never show: each cell's own colours are drawn.
    QFont FontDate() const { return FFontDate; }
    void setFontDate(const QFont &font) { Set(FFontDate, font, Refresh::Grid); }
    QFont FontCnDate() const { return FFontCnDate; }
    void setFontCnDate(const QFont &font) { Set(FFontCnDate, font, Refresh::Grid); }

    QColor ColorTitleWeekLine() const { return FColorTitleWeekLine; }
    void setColorTitleWeekLine(const QColor &color)
    {
        Set(FColorTitleWeekLine, color, Refresh::Grid);
    }
    QColor ColorTitleWeekEnd() const { return FColorTitleWeekEnd; }
    void setColorTitleWeekEnd(const QColor &color)
    {
        Set(FColorTitleWeekEnd, color, Refresh::Grid);
    }
    QColor ColorTitleWeek() const { return FColorTitleWeek; }
    void setColorTitleWeek(const QColor &color) { Set(FColorTitleWeek, color, Refresh::Grid); }
    // The five day colours take effect at once: the shown month is rebuilt without OnChange.
    QColor ColorCnDate() const { return FColorCnDate; }
    void setColorCnDate(const QColor &color) { Set(FColorCnDate, color, Refresh::Month); }
    QColor ColorDate() const { return FColorDate; }
    void setColorDate(const QColor &color) { Set(FColorDate, color, Refresh::Month); }
    QColor ColorHoliday() const { return FColorHoliday; }
    void setColorHoliday(const QColor &color) { Set(FColorHoliday, color, Refresh::Month); }
    QColor ColorLunarHolDay() const { return FColorLunarHolDay; }
    void setColorLunarHolDay(const QColor &color) { Set(FColorLunarHolDay, color, Refresh::Month); }
    QColor ColorCnHolDay() const { return FColorCnHolDay; }
    void setColorCnHolDay(const QColor &color) { Set(FColorCnHolDay, color, Refresh::Month); }
    QColor ColorSelectedStart() const { return FColorSelectedStart; }
    void setColorSelectedStart(const QColor &color)
    {
        Set(FColorSelectedStart, color, Refresh::Grid);
    }
    QColor ColorSelectedEnd() const { return FColorSelectedEnd; }
    void setColorSelectedEnd(const QColor &color) { Set(FColorSelectedEnd, color, Refresh::Grid); }
    QColor ColorSelectedFrame() const { return FColorSelectedFrame; }
    void setColorSelectedFrame(const QColor &color)
    {
        Set(FColorSelectedFrame, color, Refresh::Grid);
    }
    QColor ColorWeekNum() const { return FColorWeekNum; }
    void setColorWeekNum(const QColor &color)
    {
        Set(FColorWeekNum, color, FShowWeekNum ? Refresh::Grid : Refresh::None);
    }
    QColor ColorShowFrame() const { return FColorShowFrame; }
    void setColorShowFrame(const QColor &color)
    {
        Set(FColorShowFrame, color, FShowFrame ? Refresh::Background : Refresh::None);
    }
    QColor ColorBackYear() const { return FColorBackYear; }
    void setColorBackYear(const QColor &color) { Set(FColorBackYear, color, Refresh::Background); }
    QColor ColorBackMonth() const { return FColorBackMonth; }
    void setColorBackMonth(const QColor &color)
    {
        Set(FColorBackMonth, color, Refresh::Background);
    }
    // The selected day. A date that is not valid or lies outside the years 1 ... 2100 is
    // refused (false) and changes nothing; the day already selected changes nothing either.
    QDate date() const { return FDate; }
    bool setDate(const QDate &date);
    // "Today" for the first show, the 今天 link and the menus' 今日; the system clock until set.
    void setClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }
    QDateTime now() const;

    // The same day as a date-time value (days since 1899-12-30, time of day as the fraction),
    // for hosts written against it. Values equal to the current one, and values outside the
    // years 1 ... 2100, are ignored; another time of the same day emits OnChange only.
    double DateTime() const { return FDateTime; }
    void setDateTime(double value);
    QString CnDate() const { return FModel.CnDate; }
    QString CnMonth() const { return FModel.CnMonth; }
    QString CnDay() const { return FModel.CnDay; }

    QImage BackGround() const { return FBackGround; }
    void setBackGround(const QImage &picture) { Set(FBackGround, picture, Refresh::Background); }
    bool Center() const { return FCenter; }
    void setCenter(bool value) { Set(FCenter, value, Refresh::Background); }
    bool Stretch() const { return FStretch; }
    void setStretch(bool value) { Set(FStretch, value, Refresh::Background); }
    bool Transparent() const { return FTransparent; }
    void setTransparent(bool value) { Set(FTransparent, value, Refresh::Background); }
    // 0 ... 255; the blend uses the value mod 100 as a percentage.
    int AlphaBlend() const { return FAlphaBlend; }
    void setAlphaBlend(int value);
    // 休 and 班 of the official holiday arrangements in the day cells and the info line; the
    // shown month is rebuilt at once, without OnChange.
    bool ShowWorkdayMarks() const { return FShowWorkdayMarks; }
    void setShowWorkdayMarks(bool value) { Set(FShowWorkdayMarks, value, Refresh::Month); }

    // The days with notes, of the shown month or of any: the shown month is rebuilt at once,
    // without signals. A host refreshes them on dateChanged when it keeps one month's days.
    void setNoteDays(const QSet<QDate> &days);
    // The kept days' names by day, marked in their cells and named in the info line; given and
    // rebuilt as the note days are.
    void setAnniversaryDays(const QHash<QDate, QStringList> &names);
    // Both at once, in one rebuild: what a host gives when another month comes into view.
    void setMarks(const QSet<QDate> &noteDays, const QHash<QDate, QStringList> &anniversaries);

    // The month model, read by hosts and tests: entries 1 ... 50, week-number rows 1 ... 6.
    const TMonthModel &Month() const { return FModel; }
    const TcnDateInf &Cell(int t) const { return FModel.Cell(t); }
    QString WeekNum(int row) const { return FModel.WeekNums[row - 1]; }
    const QImage &BackBitmap() const
    {
        const_cast<TChnCalendar *>(this)->EnsureBackground();
        return FBackBitmap;
    }

    // Builds the shown month again, without signals: after the holiday table was replaced.
    void reloadMonth();
    void GoToday();
    void MonthStep();
    void YearStep();
    void RebuildBackground();
    void EnsureBackground();
    void LayoutGrid();

    // Text of header cell col (0 ... 8) for a cell wd px wide.
    static QString HeaderText(int col, int wd, bool showWeekNum);

    QSize sizeHint() const override;

signals:
    void dateChanged(const QDate &date);
    void OnChange();
    void OnDateSelect();
    void OnDateClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a property setter refreshes after storing its value.
    enum class Refresh { None, Grid, Background, Month };
    template <typename T> void Set(T &field, const T &value, Refresh what)
    {
        field = value;
        Changed(what);
    }
    void Changed(Refresh what);
    TMonthSettings MonthSettings() const;

    void CreateWnd();
    void EnsureMenus();
    void BuildMenus();
    void BuildMonth();
    void ApplyGeometry();
    void RefreshGrid();
    void RebuildAndRepaint();
    void PlaceMonthLabel();
    void PlaceLabel(QLabel *label, int left, int top);
    void SetLabelColor(QLabel *label, const QColor &color);
    void StepTo(int y, int m, int d);
    void SelectDate(const QDate &date, double value);

    void GridSelectCell(int col, int row, bool &canSelect);
    void GridClick();
    void GridDrawCell(QPainter &gridPainter, int col, int row, const QRect &rect, bool selected,
                      bool focused);
    void DrawDayCell(QPainter &p, int t, int wd, int ht, bool highlighted);
    void DrawDayMark(QPainter &p, const TcnDateInf &cell);
    void MonthItemClick(QAction *item);
    void YearItemClick(QAction *item);

    QDate FDate;
    std::function<QDateTime()> FClock;
    QSet<QDate> FNoteDays;
    QHash<QDate, QStringList> FAnniversaries;

    bool FShowTitle = false;
    bool FShowWeekNum = false;
    bool FShowFrame = true;
    bool FShowBackYearMonth = true;
    bool FShowWeekNumLine = true;
    bool FHideSelection = false;
    QFont FFontDate;
    QFont FFontCnDate;
    QColor FColorTitleWeekLine{0xC5, 0xC5, 0xC5};
    QColor FColorTitleWeekEnd{0xFF, 0x00, 0x00};
    QColor FColorTitleWeek{0x4F, 0x4F, 0x4F};
    QColor FColorCnDate{0x00, 0x80, 0x00};
    QColor FColorDate{0x4F, 0x4F, 0x4F};
    QColor FColorHoliday{0xFF, 0x80, 0x00};
    QColor FColorLunarHolDay{0x53, 0x53, 0xFF};
    QColor FColorCnHolDay{0xFF, 0x80, 0x00};
    QColor FColorSelectedStart{0x00, 0xAE, 0x53};
    QColor FColorSelectedEnd{0x00, 0xD5, 0x65};
    QColor FColorSelectedFrame{0x00, 0x93, 0x46};
    QColor FColorWeekNum{0x80, 0x80, 0x80};
    QColor FColorShowFrame{0x80, 0x80, 0x80};
    QColor FColorBackYear{0xFF, 0xE8, 0xDD};
    QColor FColorBackMonth{0xEB, 0xEB, 0xEB};
    double FDateTime = 0;
    bool FBuilt = false; // a month build has run; until then the day colours only store
    bool FWindowCreated = false;
    bool FMenusBuilt = false;
    bool FMenusQueued = false;
    QImage FBackGround;
    bool FCenter = false;
    bool FStretch = false;
    bool FTransparent = false;
    int FAlphaBlend = 50;
    bool FShowWorkdayMarks = true;

    TMonthModel FModel;
    bool FMouseDown = false;
    bool FSettingCell = false;

    QImage FBackBitmap;
    QImage FPictureBitmap;
    QImage FCellBitmap;
    QPoint FBackYearMonth; // year and month FBackBitmap was composed for
    bool FBackDirty = true;
    QFont FSmallFont; // 宋体 9 pt: title cells, week numbers, info line
    QFont FMarkFont;  // 休 and 班 in the day cells' corner

    TDateGrid *FGrid = nullptr;
    TUpDown *FMonthUpDown = nullptr;
    TUpDown *FYearUpDown = nullptr;
    QLabel *FTodayLabel = nullptr;
    QLabel *FMonthLabel = nullptr;
    QLabel *FMonthUnitLabel = nullptr;
    QLabel *FYearLabel = nullptr;
    QLabel *FYearUnitLabel = nullptr;
    QLabel *FInfoLabel = nullptr;
    QMenu *FMonthMenu = nullptr;
    QMenu *FYearMenu = nullptr;
    int FMonthLabelRight = 0;
};
