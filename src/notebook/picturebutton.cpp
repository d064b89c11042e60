#include "picturebutton.h"

#include "kqresources.h"

#include <QMouseEvent>

TPictureButton::TPictureButton(const QString &normal, const QString &highlight, const QString &down,
                               QWidget *parent)
    : QLabel(parent), m_normal(KqResources::pixmap(normal)), m_highlightName(highlight),
      m_downName(down)
{
    setPixmap(m_normal);
    setCursor(Qt::PointingHandCursor);
    resize(m_normal.size());
}

const QPixmap &TPictureButton::highlight()
{
    if (m_highlight.isNull()) m_highlight = KqResources::pixmap(m_highlightName);
    return m_highlight;
}

const QPixmap &TPictureButton::down()
{
    if (m_down.isNull()) m_down = KqResources::pixmap(m_downName);
    return m_down;
}

void TPictureButton::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Disabled, the button sees no leave or release; it rests on its normal picture, which
    // the label greys while disabled.
    if (event->type() == QEvent::EnabledChange) {
        m_pressed = false;
        setPixmap(m_normal);
    }
}

void TPictureButton::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    setPixmap(m_pressed ? down() : highlight());
}

void TPictureButton::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setPixmap(m_normal);
}

void TPictureButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    m_pressed = true;
    setPixmap(down());
}

void TPictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) return QLabel::mouseReleaseEvent(event);
    m_pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    setPixmap(inside ? highlight() : m_normal);
    if (inside) emit clicked();
}
