#include "weekview.h"

#include "datevalue.h"
#include "daycaption.h"
#include "kqresources.h"
#include "notebox.h"
#include "uistyle.h"
#include "weeklist.h"
#include "weeksession.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>

namespace
{

const QColor kLineColour(220, 227, 255);
// The band under a caption grows by one line where a day has names to show.
constexpr int kBand = 26, kNamesLine = 14;

QWidget *makeLine(QWidget *parent, const char *name)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QLatin1String(name));
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kLineColour);
    line->setPalette(pal);
    return line;
}

QWidget *makeBand(QWidget *parent, const char *name, QStringView resource)
{
    auto *band = new QLabel(parent);
    band->setObjectName(QLatin1String(name));
    band->setPixmap(KqResources::pixmap(resource));
    band->setScaledContents(true);
    return band;
}

QString dayText(const QDate &date, bool withYear, bool withLunar)
{
    DayCaption c = DayCaptionOf(daycount::DayOfJulianDay(date.toJulianDay()));
    if (withYear) c.monthDay = std::to_string(c.year) + "年" + c.monthDay;
    if (!withLunar) {
        // The weekend box names two days: their dates and what marks them, no lunar day.
        std::string text = c.weekday + " " + c.monthDay;
        for (const std::string &part : {c.festival, c.mark})
            if (!part.empty()) text += " " + part;
        return QString::fromStdString(text);
    }
    return QString::fromStdString(ShortCaptionText(c));
}

// The whole day for the tooltip: "周四 2027年1月1日 农历冬月初三 元旦 休".
QString lunarText(const QDate &date)
{
    const DayCaption c = DayCaptionOf(daycount::DayOfJulianDay(date.toJulianDay()));
    std::string text = c.weekday + " " + std::to_string(c.year) + "年" + c.monthDay;
    for (const std::string &part : {LunarCaptionText(c), c.festival, c.mark})
        if (!part.empty()) text += " " + part;
    return QString::fromStdString(text);
}

} // namespace

WeekView::WeekView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlRight"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Stacking follows creation: caption bands, then the highlight band, then the captions.
    m_bandTop = makeBand(this, "imgtitle_year1", u"caption_band_top");
    m_bandTop->setGeometry(4, 0, 587, kBand);
    m_bandBottom = makeBand(this, "imgtitle_year2", u"caption_band_bottom");
    m_bandBottom->setGeometry(4, 215, 587, kBand - 1);
    m_selectedBand = makeBand(this, "imgSelColor", u"sel_day_band");
    m_selectedBand->setGeometry(5, 0, 190, kBand);
    m_selectedBand->hide();

    static const char *const captionNames[6] = {"lblweek1", "lblweek2", "lblweek3",
                                                "lblweek4", "lblweek5", "lblweek67"};
    static const char16_t *const captions[6] = {u"周 一", u"周 二", u"周 三",
                                                u"周 四", u"周 五", u"周 六/日"};
    const QFont captionFont = UiStyle::pixelFont(QStringLiteral("宋体"), 12);
    const QFont namesFont = UiStyle::pixelFont(QStringLiteral("宋体"), 11);
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(QString::fromUtf16(captions[i]), this);
        label->setObjectName(QLatin1String(captionNames[i]));
        // Not translucent: the focused box's caption fills its background.
        label->setFont(captionFont);
        label->adjustSize();
        m_captions[i] = label;
        m_captionTexts[i] = label->text();
        auto *names = new QLabel(this);
        names->setObjectName(QStringLiteral("lblDayNotes%1").arg(i + 1));
        names->setFont(namesFont);
        names->setStyleSheet(QStringLiteral("color: #806000;"));
        names->setAttribute(Qt::WA_TranslucentBackground);
        names->hide();
        m_dayNotes[i] = names;
    }

    for (int i = 0; i < 6; ++i) {
        auto *box = new TNoteBox(this);
        box->setObjectName(QStringLiteral("redt%1").arg(i + 1));
        connect(box, &TNoteBox::exited, this, [this, i] { emit boxLeft(i); });
        m_boxes[i] = box;
    }
    m_boxes[0]->setKeepSelectionVisible(true);
    m_boxes[5]->setKeepSelectionVisible(true);
    for (int i = 0; i + 1 < 6; ++i)
        setTabOrder(m_boxes[i], m_boxes[i + 1]);
    // The focused box is marked in the caption band's own colour, so the cue reads as part of it.
    const QImage band = KqResources::picture(u"caption_band_top");
    const QColor cue =
        band.isNull() ? UiStyle::Accent : band.pixelColor(band.width() / 2, band.height() / 2);
    for (TNoteBox *box : m_boxes)
        box->setFocusCueColor(cue);

    static const char *const lineNames[3] = {"pnl_yearLine0", "pnl_yearLine1", "pnl_yearLine2"};
    for (int i = 0; i < 3; ++i)
        m_columns[i] = makeLine(this, lineNames[i]);
    m_rightEdge = makeLine(this, "pnl_yearLineREdge");
    m_bottomLine = makeLine(this, "pnl_buttonline");
    m_columns[0]->setGeometry(2, 0, 1, 440);
    m_columns[1]->setGeometry(197, 0, 1, 440);
    m_columns[2]->setGeometry(394, 0, 1, 440);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A focus gone to another application keeps the mark; the mark follows it back.
        if (!now) return;
        const int slot = slotOf(now);
        if (slot == m_focusSlot) return;
        m_focusSlot = slot;
        updateCaptionLooks();
    });
    resize(594, 445);
}

int WeekView::slotOf(const QWidget *widget) const
{
    for (int i = 0; i < 6; ++i)
        if (widget == m_boxes[i] || (widget && m_boxes[i]->isAncestorOf(widget))) return i;
    return -1;
}

void WeekView::showWeek(const WeekSession &session, const QDate &today)
{
    std::array<QDate, 7> days;
    for (int i = 0; i < 7; ++i)
        days[i] = DateOfValueOrEpoch(WeekList[i].Date);
    // A week across a year's end names the year of each date.
    const bool years = days[0].year() != days[6].year();
    m_today = today;
    m_todaySlot = -1;
    for (int i = 0; i < 7; ++i)
        if (days[i] == today) m_todaySlot = std::min(i, 5);
    for (int i = 0; i < 5; ++i) {
        m_captionTexts[i] = dayText(days[i], years, true);
        m_captions[i]->setToolTip(lunarText(days[i]));
    }
    m_captionTexts[5] =
        dayText(days[5], years, false) + QStringLiteral(" / ") + dayText(days[6], years, false);
    m_captions[5]->setToolTip(lunarText(days[5]) + QLatin1Char('\n') + lunarText(days[6]));
    // Arranged before the documents go in: each is laid out once, at its box's width.
    updateCaptionLooks();
    for (int i = 0; i < 6; ++i) {
        TNoteBox *box = m_boxes[i];
        if (box->document() != session.document(i)) box->showDocument(session.document(i));
        // Typing that could not be saved would be lost without a trace; a refused note is
        // never written over.
        box->setReadOnly(!session.editable(i));
        box->setPlaceholderText(session.refused(i) ? QStringLiteral("这一天的记事过长，没有载入。")
                                                   : QString());
    }
}

QString WeekView::caption(int n) const
{
    return m_captionTexts.at(n);
}

void WeekView::setDayNotes(int n, const QString &names)
{
    if (names == m_dayNotes.at(n)->toolTip()) return;
    m_dayNotes.at(n)->setText(names);
    m_dayNotes[n]->setToolTip(names);
    m_dayNotes[n]->setVisible(!names.isEmpty());
    arrange();
}

void WeekView::updateCaptionLooks()
{
    for (int i = 0; i < 6; ++i) {
        // The focused box's caption is filled; today's is red and bold.
        QString style;
        if (i == m_focusSlot)
            style = QStringLiteral("background-color: rgb(40, 72, 128); color: white; "
                                   "padding: 0 3px; border-radius: 2px;");
        else if (i == m_todaySlot)
            style = QStringLiteral("color: #c00000;");
        if (i == m_todaySlot) style += QStringLiteral(" font-weight: bold;");
        m_captions[i]->setStyleSheet(style);
    }
    arrange();
}

int WeekView::bandHeight(bool top) const
{
    for (int i = top ? 0 : 3, end = i + 3; i < end; ++i)
        if (!m_dayNotes[i]->text().isEmpty()) return kBand + kNamesLine;
    return kBand;
}

void WeekView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void WeekView::arrange()
{
    const int W = width();
    const int H = height();
    const int topBand = bandHeight(true), bottomBand = bandHeight(false);
    // The parts anchored to the panel's right and bottom edges.
    m_bandTop->resize(W - 7, topBand);
    m_bandBottom->resize(W - 7, bottomBand - 1);
    m_rightEdge->setGeometry(W - 3, 0, 1, H - 5);
    m_bottomLine->setGeometry(2, H - 5, W - 4, 1);
    for (QWidget *line : m_columns)
        line->resize(1, H - 5);

    // Integer division truncating toward zero throughout, as the layout was designed.
    m_columns[1]->move((W - 4) / 3 + 1, m_columns[1]->y());
    m_columns[2]->move(((W - 4) / 3) * 2 + 2, m_columns[2]->y());
    m_bandBottom->move(m_bandBottom->x(), (H - 50) / 2 + 18);

    const int topRowTop = m_bandTop->y() + topBand;
    const int topRowHeight = m_bandBottom->y() - topRowTop;
    const int bottomRowTop = m_bandBottom->y() + bottomBand;
    const int bottomRowHeight = m_bottomLine->y() - bottomRowTop;
    for (int i = 0; i < 6; ++i) {
        const int column = i % 3;
        const bool top = i < 3;
        const int width = column == 2 ? (W - 5) / 3 - 4 : (W - 5) / 3;
        m_boxes[i]->setGeometry(m_columns[column]->x() + 1, top ? topRowTop : bottomRowTop, width,
                                top ? topRowHeight : bottomRowHeight);
        m_boxes[i]->setFrameShape(QFrame::NoFrame);
        m_boxes[i]->settleGeometry();

        // The caption takes what fits of its column; the whole text is in the tooltip's reach.
        QLabel *label = m_captions[i];
        const int room = width - 16;
        const QString full = m_captionTexts[i];
        label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, room));
        label->adjustSize();
        const int x = m_columns[column]->x() + 10;
        // The filled caption of the focused box keeps its text where it was.
        label->move(x - (i == m_focusSlot ? 3 : 0), top ? (kBand - 12) / 2 : m_bandBottom->y() + 8);
        QLabel *names = m_dayNotes[i];
        names->setText(names->fontMetrics().elidedText(names->toolTip(), Qt::ElideRight, room));
        names->adjustSize();
        names->move(x, (top ? m_bandTop->y() : m_bandBottom->y()) + kBand - 3);
    }
    markSelectedDay(m_selectedDate);
}

void WeekView::markSelectedDay(double date)
{
    m_selectedDate = date;
    m_selectedBand->hide();
    const QString key = DateKeyOf(date);
    for (int i = 0; i < 7; ++i) {
        if (WeekList[i].DateKey.isEmpty() || DateKeyOf(WeekList[i].Date) != key) continue;
        const int column = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 2;
        QWidget *from = m_columns[i == 6 ? 2 : column];
        QWidget *to = from == m_columns[2] ? m_rightEdge : m_columns[column + 1];
        const bool top = i <= 2;
        const int band = bandHeight(top);
        m_selectedBand->setGeometry(from->x() + 1, top ? m_bandTop->y() : m_bandBottom->y(),
                                    to->x() - from->x() - 2, band);
        m_selectedBand->show();
        return;
    }
}

bool WeekView::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the six boxes only, whatever else could take the focus.
    const int from = slotOf(focusWidget());
    if (from < 0) return QWidget::focusNextPrevChild(next);
    const int to = (from + (next ? 1 : 5)) % 6;
    m_boxes[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
