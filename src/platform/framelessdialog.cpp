/*
 * CloseButton draws its own face and cross from a CloseButtonLook, keeping the hover state from
 * enter and leave events and reading the pressed state from isDown(). FramelessDialog is a
 * borderless, fixed-size modal dialog. Each time the application shows it, it runs FormShow() and
 * then centre(). centre() picks a rectangle to centre over and lets centredOver() keep the result
 * inside the screen's available area. Mouse presses on a drag area, and the moves and releases
 * that follow, also go to the WindowDrag member.
 */
#include "framelessdialog.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

CloseButton::CloseButton(QWidget *parent, const CloseButtonLook &look)
    : QToolButton(parent), m_look(look)
{
    setFixedSize(m_look.size);
    setCursor(m_look.cursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("关闭"));
}

void CloseButton::enterEvent(QEnterEvent *event)
{
    // The hover flag is kept because paintEvent() has no other way to tell hover from normal;
    // update() repaints with it.
    m_hover = true;
    update();
    QToolButton::enterEvent(event);
}

void CloseButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QToolButton::leaveEvent(event);
}

void CloseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = m_look.ink;
    QPointF centre = QRectF(rect()).center();
    // On the coloured face the cross is drawn white, and while pressed it moves by downShift.
    if (isDown() || m_hover) {
        const bool down = isDown();
        QLinearGradient face(rect().topLeft(), rect().bottomLeft());
        face.setColorAt(0, down ? m_look.downTop : m_look.hoverTop);
        face.setColorAt(1, down ? m_look.downBottom : m_look.hoverBottom);
        const qreal inset = m_look.faceInset;
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_look.faceRadius,
                          m_look.faceRadius);
        ink = Qt::white;
        if (down) centre += QPointF(m_look.downShift, m_look.downShift);
    }
    const qreal a = m_look.arm;
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-a, -a), centre + QPointF(a, a));
    p.drawLine(centre + QPointF(-a, a), centre + QPointF(a, -a));
}

FramelessDialog::FramelessDialog(QWidget *owner, const QSize &clientSize, const QString &caption)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(clientSize);
}

void FramelessDialog::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, such as a restore from minimised. Only
    // the application's own show() reruns FormShow() and recentres, so a dialog the user moved
    // stays where it is on restore.
    if (!event->spontaneous()) {
        FormShow();
        centre();
    }
    QDialog::showEvent(event);
}

void FramelessDialog::centre()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect over;
    // A hidden owner has no useful frame, so the dialog is centred on a screen instead.
    if (m_placement == Placement::OverOwner && owner && owner->isVisible()) {
        over = owner->frameGeometry();
    } else {
        const QScreen *screen = owner ? owner->screen() : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) over = screen->availableGeometry();
    }
    // Without an owner's frame or any screen there is nothing to centre over, and the dialog keeps
    // its position.
    if (!over.isValid()) return;
    // The clamping area is the owner's screen even when centring over the owner's frame.
    const QScreen *screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    move(centredOver(size(), over, screen ? screen->availableGeometry() : QRect()));
}

QPoint FramelessDialog::centredOver(const QSize &size, const QRect &over, const QRect &area)
{
    QRect r(QPoint(), size);
    r.moveCenter(over.center());
    if (area.isEmpty()) return r.topLeft();
    // Title row first: a window larger than the area keeps its top left corner on the screen.
    const int x = qMax(area.left(), qMin(r.left(), area.right() - r.width() + 1));
    // Example: area top 0, bottom 1079, height 300, centred top 900 gives min(900,
    // 1079-300+1=780), so y is 780. With a height of 1200 the bound is -120, and max() lifts y to
    // 0.
    const int y = qMax(area.top(), qMin(r.top(), area.bottom() - r.height() + 1));
    return QPoint(x, y);
}

void FramelessDialog::mousePressEvent(QMouseEvent *event)
{
    // The press is consumed only when it lands on a drag area and m_drag takes it; otherwise
    // QDialog handles it.
    if (isDragArea(event->position().toPoint()) && m_drag.press(this, event)) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void FramelessDialog::mouseMoveEvent(QMouseEvent *event)
{
    // Every move and release goes both to m_drag and to QDialog, so the base class still sees
    // them.
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
