#include "chncalendar.h"

#include "calendarpaint.h"
#include "dategrid.h"
#include "datevalue.h"
#include "fontsubstitutions.h"
#include "updown.h"

#include <chncalendaruse.h>
#include <daycount.h>

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace
{

// The control's own size at construction, before any host lays it out.
constexpr int kInitialWidth = 313;
constexpr int kInitialHeight = 253;
constexpr int kYearMin = 1;
constexpr int kYearMax = 2100;
constexpr int kGradientBands = 256;
// The two spinner values beyond the months: December before, January after.
constexpr int kMonthBefore = 0;
constexpr int kMonthAfter = 13;
// The 休/班 marks: red like the festivals for a day off, dark grey for a working day, each on
// a pale ground that keeps it legible over the selection gradient.
constexpr int kMarkBox = 11;
const QColor kDayOffInk(0xE0, 0x00, 0x00);
const QColor kDayOffGround(0xFF, 0xE6, 0xE6);
const QColor kWorkDayInk(0x40, 0x40, 0x40);
const QColor kWorkDayGround(0xEC, 0xEC, 0xEC);
// The dot of a day with notes: in the top-right corner, clear of the centred day number and of
// the 休/班 box on the left.
constexpr int kNoteDot = 5;
constexpr int kNoteDotInset = 2;
// The kept-day corner of a day cell.
constexpr int kAnniversaryCorner = 7;
const QColor kAnniversaryInk(0xE0, 0x6C, 0x00);

// Sizes are given in points at 96 dpi, as the layout's pixel positions assume; pixel sizes keep
// the title bar and cells in place whatever the screen's resolution.
int PixelsOfPoints(int points)
{
    return (points * 96 + 36) / 72;
}

QFont MakeFont(const QString &family, int points, bool bold = false, bool underline = false)
{
    // "Arial Black" comes in its heaviest weight, which bold would only lighten.
    QFont font = substitutedFont(family, PixelsOfPoints(points));
    if (bold && font.weight() != QFont::Black) font.setBold(true);
    font.setUnderline(underline);
    // No style strategy of its own: with scalable faces it changes nothing drawn, yet a font
    // that differs from the other windows' only by it gets a font engine, a face setup and
    // glyph cache of its own.
    return font;
}

// Fills the text's own box in white before the text, so that a watermark digit hides whatever
// was drawn under it, as opaque text output does.
void DrawOpaqueText(QPainter &p, const QRect &r, const QString &text, unsigned flags)
{
    const QFontMetrics metrics(p.font());
    const QSize box(metrics.horizontalAdvance(text), LineHeightOf(p.font()));
    const QRect textBox = QStyle::alignedRect(Qt::LeftToRight, AlignmentOfTextFlags(flags), box, r);
    p.fillRect(textBox.intersected(r), Qt::white);
    drawCellText(p, r, text, flags);
}

// The date a day is labelled with: Julian before 1582-10-15.
CivilDate LabelOfDate(const QDate &date)
{
    return LabelOfDay(DayOfDate(date));
}

// The day of a labelled date, when the labelled calendar has it.
std::optional<QDate> DateOfLabel(int y, int m, int d)
{
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > MonthLength(y, m) || CivilKind(y, m, d) == 0)
        return std::nullopt;
    return DateOfDay(DayCount(y, m, d));
}

} // namespace

TChnCalendar::TChnCalendar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FSmallFont = MakeFont(u"宋体"_qs, 9);
    setFont(FSmallFont);
    FFontDate = MakeFont(u"黑体"_qs, 9, true);
    FFontCnDate = MakeFont(u"宋体"_qs, 9);
    FMarkFont = MakeFont(u"宋体"_qs, 9);
    FMarkFont.setPixelSize(kMarkBox - 2);
    resize(kInitialWidth, kInitialHeight);

    FMonthMenu = new QMenu(this);
    FMonthMenu->setObjectName(u"FMonthMenu"_qs);
    FYearMenu = new QMenu(this);
    FYearMenu->setObjectName(u"FYearMenu"_qs);
    connect(FMonthMenu, &QMenu::aboutToShow, this, &TChnCalendar::EnsureMenus);
    connect(FYearMenu, &QMenu::aboutToShow, this, &TChnCalendar::EnsureMenus);

    FGrid = new TDateGrid(this);
    FGrid->setObjectName(u"FGrid"_qs);
    FGrid->setGeometry(8, 40, 298, 186);
    FGrid->setOnSelectCell(
        [this](int col, int row, bool &canSelect) { GridSelectCell(col, row, canSelect); });
    FGrid->setOnDrawCell(
        [this](QPainter &p, int col, int row, const QRect &rect, bool selected, bool focused) {
            GridDrawCell(p, col, row, rect, selected, focused);
        });
    connect(FGrid, &TDateGrid::OnClick, this, &TChnCalendar::GridClick);
    connect(FGrid, &TDateGrid::OnMouseDown, this, [this](Qt::MouseButton) { FMouseDown = true; });

    auto makeLabel = [this](const QString &name, const QString &text, const QFont &font,
                            const QColor &color, bool hand) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setMargin(0);
        label->setIndent(0);
        label->setContentsMargins(0, 0, 0, 0);
        SetLabelColor(label, color);
        if (hand) label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        return label;
    };
    const QFont unitFont = MakeFont(u"宋体"_qs, 9);
    FMonthLabel = makeLabel(u"FMonthLabel"_qs, {}, MakeFont(u"Arial"_qs, 24, true),
                            QColor(0x80, 0x80, 0xC0), true);
    FMonthLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    FMonthLabelRight = 34 + QFontMetrics(FMonthLabel->font()).horizontalAdvance(QLatin1Char(' '));
    PlaceMonthLabel();
    FMonthUnitLabel = makeLabel(u"FMonthUnitLabel"_qs, u"月"_qs, unitFont, Qt::black, true);
    PlaceLabel(FMonthUnitLabel, 45, 20);
    FYearLabel = makeLabel(u"FYearLabel"_qs, {}, MakeFont(u"Arial Black"_qs, 22),
                           QColor(0x00, 0x00, 0xFF), true);
    PlaceLabel(FYearLabel, 120, 0);
    FYearUnitLabel = makeLabel(u"FYearUnitLabel"_qs, u"年"_qs, unitFont, Qt::black, true);
    PlaceLabel(FYearUnitLabel, 205, 18);
    FTodayLabel = makeLabel(u"FTodayLabel"_qs, u"今天"_qs, MakeFont(u"宋体"_qs, 9, false, true),
                            QColor(0x00, 0x00, 0xFF), true);
    PlaceLabel(FTodayLabel, 272, 18);
    FInfoLabel =
        makeLabel(u"FInfoLabel"_qs, {}, MakeFont(u"宋体"_qs, 9), QColor(0x80, 0x80, 0x80), false);
    PlaceLabel(FInfoLabel, 10, 236);

    FMonthUpDown = new TUpDown(kMonthBefore, kMonthAfter, this);
    FMonthUpDown->setObjectName(u"FMonthUpDown"_qs);
    FMonthUpDown->move(60, 10);
    FMonthUpDown->installEventFilter(this);
    connect(FMonthUpDown, &TUpDown::OnClick, this, [this] { MonthStep(); });
    FYearUpDown = new TUpDown(kYearMin, kYearMax, this);
    FYearUpDown->setObjectName(u"FYearUpDown"_qs);
    FYearUpDown->move(220, 10);
    FYearUpDown->installEventFilter(this);
    connect(FYearUpDown, &TUpDown::OnClick, this, [this] { YearStep(); });
    FGrid->installEventFilter(this);
}

TChnCalendar::~TChnCalendar() = default;

QSize TChnCalendar::sizeHint() const
{
    return {kInitialWidth, kInitialHeight};
}

void TChnCalendar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FWindowCreated) {
        FWindowCreated = true;
        CreateWnd();
    }
}

void TChnCalendar::CreateWnd()
{
    FGrid->setColWidths(0, kNarrowColWidth);
    FGrid->setRowHeights(0, kHeaderHeight);
    LayoutGrid();
    setDateTime(ValueOfDateTime(now()));
    setShowTitle(true);
}

QDateTime TChnCalendar::now() const
{
    return FClock ? FClock() : QDateTime::currentDateTime();
}

void TChnCalendar::EnsureMenus()
{
    if (FMenusBuilt) return;
    FMenusBuilt = true;
    BuildMenus();
}

void TChnCalendar::BuildMenus()
{
    auto addToday = [this](QMenu *menu, const QString &name) {
        QAction *today = menu->addAction(u"今日"_qs);
        today->setObjectName(name);
        today->setData(0);
        QFont bold = menu->font();
        bold.setBold(true);
        today->setFont(bold);
        menu->setDefaultAction(today);
        connect(today, &QAction::triggered, this, &TChnCalendar::GoToday);
    };
    auto addSeparator = [](QMenu *menu, const QString &name) {
        QAction *separator = menu->addSeparator();
        separator->setObjectName(name);
        separator->setData(0);
    };
    auto addYear = [this](QMenu *menu, int year, const QString &name) {
        QAction *item = menu->addAction(QString::number(year));
        item->setObjectName(name);
        item->setData(year);
        connect(item, &QAction::triggered, this, [this, item] { YearItemClick(item); });
    };
    auto addGroup = [](QMenu *menu, const QString &caption, const QString &name) {
        QMenu *group = menu->addMenu(caption);
        group->setObjectName(name);
        group->menuAction()->setObjectName(name);
        group->menuAction()->setData(0);
        return group;
    };

    addToday(FMonthMenu, u"MenuMonth_ToDay"_qs);
    addSeparator(FMonthMenu, u"MenuMonth_ToDay_"_qs);
    const QLocale locale;
    for (int month = 1; month <= 12; ++month) {
        QAction *item = FMonthMenu->addAction(locale.toString(QDate(2004, month, 1), u"MMMM"_qs));
        item->setObjectName(u"MenuMonth_"_qs + QString::number(month - 1));
        item->setData(month);
        connect(item, &QAction::triggered, this, [this, item] { MonthItemClick(item); });
    }

    addToday(FYearMenu, u"MenuYear_ToDay"_qs);
    addSeparator(FYearMenu, u"MenuYear_ToDay_1"_qs);
    QMenu *history = addGroup(FYearMenu, u"历史日期"_qs, u"MenuYear_History"_qs);
    for (int century = 0; century <= 18; ++century) {
        QMenu *group = addGroup(history, QString::number(100 * century),
                                u"MenuYear_History_"_qs + QString::number(100 * century + 10));
        for (int year = 100 * century + 10; year <= 100 * century + 100; year += 10)
            addYear(group, year, u"MenuYear_History_"_qs + QString::number(year));
    }
    addSeparator(FYearMenu, u"MenuYear_ToDay_2"_qs);
    for (int decade = 1900; decade <= 2090; decade += 10) {
        QMenu *group =
            addGroup(FYearMenu, QString::number(decade), u"MenuYear_"_qs + QString::number(decade));
        for (int year = decade; year <= decade + 9; ++year)
            addYear(group, year, u"MenuYear_"_qs + QString::number(year));
    }
}

// ---- properties ----

void TChnCalendar::setShowTitle(bool value)
{
    FShowTitle = value;
    ApplyGeometry();
}

void TChnCalendar::setShowWeekNum(bool value)
{
    if (value == FShowWeekNum) return;
    FShowWeekNum = value;
    // The day columns keep their widths until the next layout.
    FGrid->setColWidths(0, value ? kWeekNumColWidth : kNarrowColWidth);
    RefreshGrid();
}

void TChnCalendar::setAlphaBlend(int value)
{
    FAlphaBlend = std::clamp(value, 0, 255);
    RebuildAndRepaint();
}

// ---- month build ----

bool TChnCalendar::setDate(const QDate &date)
{
    if (!date.isValid() || date.year() < FYearUpDown->Min() || date.year() > FYearUpDown->Max())
        return false;
    if (date != FDate || !FBuilt) SelectDate(date, ValueOfDate(date));
    return true;
}

void TChnCalendar::setDateTime(double value)
{
    if (value == FDateTime) return;
    const std::optional<QDate> date = DateOfValue(value);
    if (!date || date->year() < FYearUpDown->Min() || date->year() > FYearUpDown->Max()) return;
    SelectDate(*date, value);
}

void TChnCalendar::SelectDate(const QDate &date, double value)
{
    const bool dayChanged = date != FDate;
    FDate = date;
    FDateTime = value;
    BuildMonth();
    FYearUpDown->setPosition(FModel.Year);
    FMonthUpDown->setPosition(FModel.Month);
    if (dayChanged) emit dateChanged(date);
    emit OnChange();
}

void TChnCalendar::BuildMonth()
{
    FModel = BuildMonthModel(FDate, MonthSettings());
    FBuilt = true;

    FYearLabel->setText(QString::number(FModel.Year));
    PlaceLabel(FYearLabel, FYearLabel->x(), FYearLabel->y());
    FMonthLabel->setText(QString::number(FModel.Month));
    PlaceMonthLabel();
    FInfoLabel->setText(FModel.InfoText);
    PlaceLabel(FInfoLabel, FInfoLabel->x(), FInfoLabel->y());

    if (FModel.SelectedEntry != 0) {
        const QPoint at = CellOfEntry(FModel.SelectedEntry);
        FSettingCell = true;
        FGrid->setRow(at.y());
        FGrid->setCol(at.x());
        FSettingCell = false;
    }
    // The ground depends on the date only through its year and month.
    if (!FBackDirty && FBackYearMonth != QPoint(FModel.Year, FModel.Month)) RebuildBackground();
    RefreshGrid();
}

TMonthSettings TChnCalendar::MonthSettings() const
{
    TMonthSettings settings;
    settings.ColorDate = FColorDate;
    settings.ColorCnDate = FColorCnDate;
    settings.ColorHoliday = FColorHoliday;
    settings.ColorLunarHolDay = FColorLunarHolDay;
    settings.ColorCnHolDay = FColorCnHolDay;
    settings.ShowWorkdayMarks = FShowWorkdayMarks;
    settings.NoteDays = FNoteDays;
    settings.Anniversaries = FAnniversaries;
    return settings;
}

void TChnCalendar::setNoteDays(const QSet<QDate> &days)
{
    setMarks(days, FAnniversaries);
}

void TChnCalendar::setAnniversaryDays(const QHash<QDate, QStringList> &names)
{
    setMarks(FNoteDays, names);
}

void TChnCalendar::setMarks(const QSet<QDate> &noteDays,
                            const QHash<QDate, QStringList> &anniversaries)
{
    FNoteDays = noteDays;
    FAnniversaries = anniversaries;
    if (FBuilt) BuildMonth();
}

void TChnCalendar::Changed(Refresh what)
{
    switch (what) {
    case Refresh::None:
        break;
    case Refresh::Grid:
        RefreshGrid();
        break;
    case Refresh::Background:
        RebuildAndRepaint();
        break;
    case Refresh::Month:
        // Until the first build there is no month to recolour.
        if (FBuilt) BuildMonth();
        break;
    }
}

// ---- geometry ----

void TChnCalendar::ApplyGeometry()
{
    FMonthUpDown->setVisible(FShowTitle);
    FYearUpDown->setVisible(FShowTitle);
    FGrid->setGeometry(GridRectFor(size(), FShowTitle));
    FGrid->setPopupMenu(FShowTitle ? nullptr : FYearMenu);
    // The grid lies over the title labels when the title bar is off.
    FGrid->raise();
    LayoutGrid();
    RebuildBackground();
    RefreshGrid();
}

void TChnCalendar::LayoutGrid()
{
    FGrid->setLayout(::LayoutGrid(FGrid->width(), FGrid->height(), FGrid->ColWidths(0)));
}

void TChnCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ApplyGeometry();
    update();
}

void TChnCalendar::PlaceLabel(QLabel *label, int left, int top)
{
    const QFontMetrics metrics(label->font());
    label->setGeometry(left, top, metrics.horizontalAdvance(label->text()), metrics.height());
}

void TChnCalendar::PlaceMonthLabel()
{
    // Right-aligned: one- and two-digit months end at the same x, just before "月".
    const QFontMetrics metrics(FMonthLabel->font());
    const int width = metrics.horizontalAdvance(FMonthLabel->text());
    FMonthLabel->setGeometry(FMonthLabelRight - width, 3, width, metrics.height());
}

void TChnCalendar::SetLabelColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// ---- painting ----

void TChnCalendar::RefreshGrid()
{
    FGrid->update();
}

void TChnCalendar::RebuildAndRepaint()
{
    RebuildBackground();
    RefreshGrid();
    update();
}

QString TChnCalendar::HeaderText(int col, int wd, bool showWeekNum)
{
    if (col == 0) return showWeekNum ? u"W"_qs : QString();
    if (col < 1 || col > 7) return {};
    if (wd - 2 > 36) return QLocale().dayName(col == 1 ? 7 : col - 1, QLocale::LongFormat);
    static const QString shortNames[7] = {u"日"_qs, u"一"_qs, u"二"_qs, u"三"_qs,
                                          u"四"_qs, u"五"_qs, u"六"_qs};
    return shortNames[col - 1];
}

void TChnCalendar::RebuildBackground()
{
    // Composed when next drawn or read: a start sets the date, the marks, the size and the title
    // bar one after another, and only the last ground is ever shown.
    FBackDirty = true;
    update();
}

void TChnCalendar::EnsureBackground()
{
    if (!FBackDirty) return;
    FBackDirty = false;
    const qreal dpr = devicePixelRatioF();
    const QSize physical = size() * dpr;
    if (FBackBitmap.size() != physical || FBackBitmap.devicePixelRatio() != dpr) {
        FBackBitmap = QImage(physical, QImage::Format_RGB32);
        FBackBitmap.setDevicePixelRatio(dpr);
    }
    const QRect client = rect();
    {
        QPainter p(&FBackBitmap);
        p.setFont(font());
        p.fillRect(client, Qt::white);

        if (FShowFrame) {
            // The classic style stands for a desktop without visual styles: a plain rectangle.
            if (style()->name().compare(u"windows"_qs, Qt::CaseInsensitive) == 0) {
                FrameRect(p, client, FColorShowFrame);
            } else {
                QStyleOptionFrame frame;
                frame.initFrom(this);
                frame.rect = client;
                frame.state |= QStyle::State_Enabled | QStyle::State_MouseOver;
                frame.state &= ~QStyle::State_HasFocus;
                frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
                frame.midLineWidth = 0;
                style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &p, this);
            }
        }

        // Before the first build, the date-time epoch's month, as an unset value names.
        FBackYearMonth = FBuilt ? QPoint(FModel.Year, FModel.Month)
                                : QPoint(daycount::ValueEpoch.year, daycount::ValueEpoch.month);
        if (FShowBackYearMonth) {
            const QRect grid = FGrid->geometry();
            const int left = grid.left();
            const int top = grid.top();
            const int right = grid.left() + grid.width();
            const int bottom = grid.top() + grid.height();
            const unsigned flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
            // The face is heavy by itself; the control's font lends the rest of its style.
            QFont digits = MakeFont(u"Arial Black"_qs, 48);
            digits.setItalic(font().italic());
            digits.setUnderline(font().underline());
            digits.setStrikeOut(font().strikeOut());
            p.setFont(digits);
            p.setPen(FColorBackYear);
            DrawOpaqueText(p, RectLTRB(left, top + 6, right, bottom / 2 + 6),
                           QString::number(FBackYearMonth.x()), flags);
            digits.setPixelSize(PixelsOfPoints(90));
            p.setFont(digits);
            p.setPen(FColorBackMonth);
            DrawOpaqueText(p, RectLTRB(left, bottom / 2, right, bottom),
                           QString::number(FBackYearMonth.y()), flags);
        }
    }

    if (FBackGround.isNull()) {
        FPictureBitmap = QImage();
        return;
    }
    FPictureBitmap = QImage(physical, QImage::Format_RGB32);
    FPictureBitmap.setDevicePixelRatio(dpr);
    FPictureBitmap.fill(Qt::white);
    {
        QPainter p(&FPictureBitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const int w = client.width();
        const int h = client.height();
        const int pw = FBackGround.width();
        const int ph = FBackGround.height();
        if (FStretch) {
            if (const auto fit = FitPicture(FBackGround.size(), client.size(), FCenter))
                p.drawImage(*fit, FBackGround);
        } else if (FCenter) {
            p.drawImage(QPoint((w - pw) / 2, (h - ph) / 2), FBackGround);
        } else {
            p.drawImage(QPoint(0, 0), FBackGround);
        }
    }
    BlendPicture(FPictureBitmap, FBackBitmap, QPoint(0, 0), FPictureBitmap.pixel(0, 0),
                 FAlphaBlend);
}

void TChnCalendar::paintEvent(QPaintEvent *)
{
    // Some four hundred items in forty menus: filled after the first frame, or when a menu is
    // about to open, whichever comes first.
    if (!FMenusBuilt && !FMenusQueued) {
        FMenusQueued = true;
        QTimer::singleShot(0, this, &TChnCalendar::EnsureMenus);
    }
    EnsureBackground();
    QPainter p(this);
    if (FBackBitmap.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(QPoint(0, 0), FBackBitmap);
}

void TChnCalendar::GridDrawCell(QPainter &gridPainter, int col, int row, const QRect &rect,
                                bool selected, bool focused)
{
    EnsureBackground();
    const int wd = rect.width();
    const int ht = rect.height();
    const qreal dpr = FBackBitmap.isNull() ? 1.0 : FBackBitmap.devicePixelRatio();
    const QSize physical = rect.size() * dpr;
    // One scratch bitmap as large as the largest cell; each cell uses its top-left part.
    if (FCellBitmap.width() < physical.width() || FCellBitmap.height() < physical.height() ||
        FCellBitmap.devicePixelRatio() != dpr) {
        FCellBitmap = QImage(physical.expandedTo(FCellBitmap.size()), QImage::Format_RGB32);
        FCellBitmap.setDevicePixelRatio(dpr);
    }
    {
        QPainter p(&FCellBitmap);
        p.setClipRect(QRect(0, 0, wd, ht));
        {
            const QRect source(rect.topLeft() * dpr + FGrid->pos() * dpr, physical);
            if (!FBackBitmap.rect().contains(source)) p.fillRect(QRect(0, 0, wd, ht), Qt::white);
            p.drawImage(QPoint(0, 0), FBackBitmap, source);
            p.setFont(font());

            if (row == 0) {
                const QColor color = col == 0                 ? FColorWeekNum
                                     : (col == 1 || col == 7) ? FColorTitleWeekEnd
                                                              : FColorTitleWeek;
                p.setPen(color);
                drawCellText(p, RectLTRB(0, 0, wd - 2, ht), HeaderText(col, wd, FShowWeekNum),
                             DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS);
                // One continuous rule across the header row, spare column included.
                p.fillRect(QRect(0, ht - 4, wd, 1), FColorTitleWeekLine);
                if (FShowWeekNum && col == 0 && FShowWeekNumLine)
                    p.fillRect(QRect(wd - 1, 0, 1, ht), FColorTitleWeekLine);
            } else if (col == 0) {
                const QString &weekNum = FModel.WeekNums[row - 1];
                if (FShowWeekNum && !weekNum.isEmpty()) {
                    p.setFont(FSmallFont);
                    p.setPen(FColorWeekNum);
                    drawCellText(p, QRect(0, 0, wd, ht), weekNum,
                                 DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
                    if (FShowWeekNumLine) p.fillRect(QRect(wd - 1, 0, 1, ht), FColorTitleWeekLine);
                }
            } else if (col <= 7) {
                const int t = EntryOfCell(col, row);
                const bool highlighted = selected && (!FHideSelection || focused);
                if (highlighted)
                    GradientFill(p, QRect(0, 0, wd, ht), kGradientBands, FColorSelectedStart,
                                 FColorSelectedEnd);
                const TcnDateInf &cell = FModel.Cell(t);
                if (cell.Used) {
                    if (t >= kConstellationEntry) {
                        if (!cell.DayText.isEmpty()) {
                            unsigned flags = DT_WORD_ELLIPSIS | DT_END_ELLIPSIS | DT_BOTTOM;
                            if (t == kConstellationEntry)
                                flags |= DT_CENTER;
                            else if (t == kYearCycleEntry)
                                flags |= DT_RIGHT;
                            p.setFont(FSmallFont);
                            p.setPen(Qt::black);
                            drawCellText(p, RectLTRB(0, 8, wd, ht), cell.DayText, flags);
                        }
                    } else {
                        DrawDayCell(p, t, wd, ht, highlighted);
                    }
                }
            }
        }
    }
    gridPainter.drawImage(rect.topLeft(), FCellBitmap, QRect(QPoint(0, 0), physical));
}

void TChnCalendar::DrawDayCell(QPainter &p, int t, int wd, int ht, bool highlighted)
{
    const TcnDateInf &cell = FModel.Cell(t);
    const QRect whole(0, 0, wd, ht);
    DrawDayMark(p, cell);
    if (!cell.Anniversaries.isEmpty()) {
        // A corner ribbon at the bottom left: apart from the note dot (top right) and the
        // 休/班 box (top left), and a shape of its own.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(highlighted ? QColor(Qt::white) : kAnniversaryInk);
        const QPointF corner[3] = {{1, qreal(ht - 1)},
                                   {1, qreal(ht - 1 - kAnniversaryCorner)},
                                   {qreal(1 + kAnniversaryCorner), qreal(ht - 1)}};
        p.drawPolygon(corner, 3);
        p.restore();
    }
    if (cell.HasNote) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // On the selection's own gradient the dot turns white to stay visible.
        p.setBrush(highlighted ? QColor(Qt::white) : FColorSelectedFrame);
        p.drawEllipse(
            QRectF(wd - kNoteDotInset - kNoteDot - 1, kNoteDotInset + 1, kNoteDot, kNoteDot));
        p.restore();
    }

    p.setFont(FFontDate);
    p.setPen(cell.DayColor);
    drawCellText(p, RectLTRB(2, 0, wd - 2, ht / 2), cell.DayText,
                 DT_SINGLELINE | DT_CENTER | DT_BOTTOM | DT_END_ELLIPSIS);

    p.setFont(FFontCnDate);
    p.setPen(cell.CnColor);
    drawCellText(p, RectLTRB(2, ht / 2, wd - 2, ht), cell.CnText,
                 DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS);
    if (highlighted) FrameRect(p, whole, FColorSelectedFrame);
}

void TChnCalendar::DrawDayMark(QPainter &p, const TcnDateInf &cell)
{
    if (cell.Mark == TDayMark::None) return;
    // The corner left of the day number: the number is centred in the cell's upper half, so a
    // box of kMarkBox px fits beside two digits in the narrowest day column.
    const bool off = cell.Mark == TDayMark::DayOff;
    const QRectF box(1, 1, kMarkBox, kMarkBox);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(off ? kDayOffGround : kWorkDayGround);
    p.drawRoundedRect(box, 2, 2);
    p.setFont(FMarkFont);
    p.setPen(off ? kDayOffInk : kWorkDayInk);
    p.drawText(box, Qt::AlignCenter, off ? u"休"_qs : u"班"_qs);
    p.restore();
}

// ---- selection and navigation ----

void TChnCalendar::GridSelectCell(int col, int row, bool &canSelect)
{
    if (FSettingCell) return;
    canSelect = false;
    if (col == 0 || col == 8 || row == 0) return;
    const int t = EntryOfCell(col, row);
    if (t <= kLastDayEntry) canSelect = FModel.Cell(t).Used;
    if (!canSelect) return;
    // A click on the selected day drops its time of day, as choosing a day always did.
    const QDate day = FModel.Cell(t).Date;
    if (day == FDate && FDateTime != ValueOfDate(day))
        SelectDate(day, ValueOfDate(day));
    else
        setDate(day);
    if (FMouseDown) emit OnDateClick();
    canSelect = true;
}

void TChnCalendar::GridClick()
{
    const QPoint pos = FGrid->mapFromGlobal(QCursor::pos());
    if (!FGrid->rect().contains(pos)) return;
    const auto cell = FGrid->MouseCoord(pos);
    if (cell && cell->x() == FGrid->Col() && cell->y() == FGrid->Row()) emit OnDateSelect();
}

void TChnCalendar::reloadMonth()
{
    if (FBuilt) BuildMonth();
}

void TChnCalendar::GoToday()
{
    setDateTime(ValueOfDateTime(now()));
}

void TChnCalendar::MonthStep()
{
    // Steps go by the month as labelled: from 1582-09-20 to 1582-10-20, a Gregorian date.
    const CivilDate current = LabelOfDate(FDate.isValid() ? FDate : now().date());
    int y = current.year;
    const int position = FMonthUpDown->Position();
    if (position == kMonthAfter) {
        ++y;
        FYearUpDown->setPosition(y);
        FMonthUpDown->setPosition(1);
    } else if (position == kMonthBefore) {
        --y;
        FYearUpDown->setPosition(y);
        FMonthUpDown->setPosition(12);
    }
    StepTo(y, FMonthUpDown->Position(), current.day);
}

void TChnCalendar::YearStep()
{
    const CivilDate current = LabelOfDate(FDate.isValid() ? FDate : now().date());
    StepTo(FYearUpDown->Position(), current.month, current.day);
}

void TChnCalendar::StepTo(int y, int m, int d)
{
    // The same day, or the last day before it that the month has (a shorter month, the days
    // the reform dropped); now when the month does not exist.
    std::optional<QDate> target;
    for (int day = d; day >= 1 && !target; --day)
        target = DateOfLabel(y, m, day);
    if (target)
        setDate(*target);
    else
        GoToday();
    // A refused date (beyond 2100) leaves the spinners on the date still shown.
    if (FBuilt) {
        FYearUpDown->setPosition(FModel.Year);
        FMonthUpDown->setPosition(FModel.Month);
    }
}

void TChnCalendar::MonthItemClick(QAction *item)
{
    FMonthUpDown->setPosition(item->data().toInt());
    MonthStep();
}

void TChnCalendar::YearItemClick(QAction *item)
{
    FYearUpDown->setPosition(item->data().toInt());
    YearStep();
}

// ---- window events ----

void TChnCalendar::leaveEvent(QEvent *event)
{
    FMouseDown = false;
    QWidget::leaveEvent(event);
}

void TChnCalendar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The constructor sets the font before the children exist.
    if (event->type() == QEvent::FontChange && FGrid) {
        RebuildBackground();
        RefreshGrid();
        update();
    }
}

bool TChnCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        FMouseDown = false;
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label) return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (!label->rect().contains(mouse->position().toPoint())) return false;
    const bool left = mouse->button() == Qt::LeftButton;
    const bool right = mouse->button() == Qt::RightButton;
    if (label == FTodayLabel && left) {
        GoToday();
        return true;
    }
    if ((label == FMonthLabel || label == FMonthUnitLabel) && (left || right)) {
        FMonthMenu->popup(mouse->globalPosition().toPoint());
        return true;
    }
    if ((label == FYearLabel || label == FYearUnitLabel) && (left || right)) {
        FYearMenu->popup(mouse->globalPosition().toPoint());
        return true;
    }
    return false;
}
