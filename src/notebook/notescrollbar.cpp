#include "notescrollbar.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionSlider>

namespace
{
// Opaque colours only: a translucent fill is blended row by row, which again goes through the
// thread pool on a tall bar.
const QColor kGroove(0xF0, 0xF2, 0xF5);
const QColor kEdge(0xE1, 0xE5, 0xEA);
const QColor kArrowHover(0xDF, 0xE4, 0xEA);
const QColor kArrowPressed(0xCB, 0xD2, 0xDB);
} // namespace

TNoteScrollBar::TNoteScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

QColor TNoteScrollBar::grooveColor()
{
    return kGroove;
}

QColor TNoteScrollBar::sliderColor(bool hovered, bool pressed)
{
    if (pressed) return {0x8E, 0x9A, 0xAB};
    if (hovered) return {0xA9, 0xB3, 0xC1};
    return {0xC3, 0xCA, 0xD4};
}

QColor TNoteScrollBar::arrowColor(bool enabled)
{
    return enabled ? QColor(0x6E, 0x78, 0x86) : QColor(0xC0, 0xC5, 0xCC);
}

bool TNoteScrollBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        m_hover = static_cast<QHoverEvent *>(event)->position().toPoint();
        break;
    case QEvent::HoverLeave:
        m_hover.reset();
        break;
    default:
        break;
    }
    // The base repaints when the part under the pointer changes.
    return QScrollBar::event(event);
}

void TNoteScrollBar::mousePressEvent(QMouseEvent *event)
{
    QScrollBar::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    m_pressed = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt,
                                               event->position().toPoint(), this);
    update();
}

void TNoteScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollBar::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    m_pressed = QStyle::SC_None;
    update();
}

void TNoteScrollBar::hideEvent(QHideEvent *event)
{
    // As the base forgets its press: a bar hidden while pressed gets no release.
    m_pressed = QStyle::SC_None;
    m_hover.reset();
    QScrollBar::hideEvent(event);
}

void TNoteScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const auto part = [&](QStyle::SubControl control) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, control, this);
    };
    const bool vertical = orientation() == Qt::Vertical;
    const bool enabled = isEnabled() && maximum() > minimum();
    const QStyle::SubControl hovered =
        m_hover && underMouse()
            ? style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, *m_hover, this)
            : QStyle::SC_None;

    QPainter p(this);
    p.fillRect(rect(), kGroove);
    // A hairline toward the text, which right to left lies on a vertical bar's right.
    const int edge = vertical && layoutDirection() == Qt::RightToLeft ? width() - 1 : 0;
    p.fillRect(vertical ? QRect(edge, 0, 1, height()) : QRect(0, 0, width(), 1), kEdge);

    if (enabled) {
        // Inset across the bar, so that the slider reads as lying in the groove.
        QRect slider = part(QStyle::SC_ScrollBarSlider);
        const bool mirrored = vertical && layoutDirection() == Qt::RightToLeft;
        slider = !vertical  ? slider.adjusted(1, 3, -1, -2)
                 : mirrored ? slider.adjusted(2, 1, -3, -1)
                            : slider.adjusted(3, 1, -2, -1);
        const bool pressed = isSliderDown();
        p.fillRect(slider, sliderColor(hovered == QStyle::SC_ScrollBarSlider && !pressed, pressed));
    }

    for (const QStyle::SubControl control :
         {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
        const QRect box = part(control);
        if (box.isEmpty()) continue;
        const bool pressed = enabled && m_pressed == control;
        if (pressed || (enabled && hovered == control && m_pressed == QStyle::SC_None))
            p.fillRect(box.adjusted(vertical ? 1 : 0, vertical ? 0 : 1, 0, 0),
                       pressed ? kArrowPressed : kArrowHover);
        // A small solid triangle pointing the way the button scrolls.
        const QPointF c = QRectF(box).center() + QPointF(vertical ? 0.5 : 0, vertical ? 0 : 0.5);
        const qreal r = qMax<qreal>(2.5, qMin(box.width(), box.height()) / 4.0);
        // Right to left, a horizontal bar's first button is on the right and points right.
        const bool back = control == QStyle::SC_ScrollBarSubLine;
        const bool mirrored = !vertical && layoutDirection() == Qt::RightToLeft;
        const qreal tip = back != mirrored ? -r / 2 : r / 2;
        QPolygonF arrow;
        if (vertical)
            arrow << QPointF(c.x(), c.y() + tip) << QPointF(c.x() - r, c.y() - tip)
                  << QPointF(c.x() + r, c.y() - tip);
        else
            arrow << QPointF(c.x() + tip, c.y()) << QPointF(c.x() - tip, c.y() - r)
                  << QPointF(c.x() - tip, c.y() + r);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(arrowColor(enabled));
        p.drawPolygon(arrow);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}
