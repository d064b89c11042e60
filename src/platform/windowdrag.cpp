#include "windowdrag.h"

#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

namespace
{
// The band along the window's edges that sizes the window.
constexpr int kGripBand = 3, kGripCorner = 8;
const char *const kGripName = "resizeGrip";
} // namespace

bool WindowDrag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return false;
    QWindow *handle = window->windowHandle();
    if (!handle || !handle->startSystemMove())
        m_offset = event->globalPosition().toPoint() - window->frameGeometry().topLeft();
    return true;
}

void WindowDrag::move(QWidget *window, QMouseEvent *event)
{
    if (m_offset && (event->buttons() & Qt::LeftButton))
        window->move(event->globalPosition().toPoint() - *m_offset);
}

ResizeGrip::ResizeGrip(Qt::Edges edges, QWidget *window) : QWidget(window), m_edges(edges)
{
    setObjectName(QLatin1String(kGripName));
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool diagonal =
            (edges == (Qt::TopEdge | Qt::LeftEdge)) || (edges == (Qt::BottomEdge | Qt::RightEdge));
        setCursor(diagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else {
        setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }
}

void ResizeGrip::install(QWidget *window)
{
    for (Qt::Edges edges :
         {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
          Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
          Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        new ResizeGrip(edges, window);
    placeAll(window);
}

void ResizeGrip::placeAll(QWidget *window)
{
    const bool sizable = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    for (auto *grip :
         window->findChildren<ResizeGrip *>(QLatin1String(kGripName), Qt::FindDirectChildrenOnly)) {
        grip->place();
        // A maximised window is not sized from its edges.
        grip->setVisible(sizable);
    }
}

void ResizeGrip::place()
{
    const QWidget *w = window();
    const int W = w->width(), H = w->height();
    const bool sides = m_edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool ends = m_edges & (Qt::TopEdge | Qt::BottomEdge);
    if (sides && ends) {
        setGeometry(m_edges & Qt::LeftEdge ? 0 : W - kGripCorner,
                    m_edges & Qt::TopEdge ? 0 : H - kGripCorner, kGripCorner, kGripCorner);
        setMask(QRegion(0, 0, kGripCorner, kGripCorner) -
                QRegion(m_edges & Qt::LeftEdge ? kGripBand : 0,
                        m_edges & Qt::TopEdge ? kGripBand : 0, kGripCorner - kGripBand,
                        kGripCorner - kGripBand));
    } else {
        const int x = m_edges & Qt::LeftEdge    ? 0
                      : m_edges & Qt::RightEdge ? W - kGripBand
                                                : kGripCorner;
        const int y = m_edges & Qt::TopEdge      ? 0
                      : m_edges & Qt::BottomEdge ? H - kGripBand
                                                 : kGripCorner;
        setGeometry(x, y, sides ? kGripBand : W - 2 * kGripCorner,
                    ends ? kGripBand : H - 2 * kGripCorner);
    }
    raise();
}

void ResizeGrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemResize(m_edges)) return;
    m_start = event->globalPosition().toPoint();
    m_startGeometry = window()->geometry();
    m_manual = true;
}

void ResizeGrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_manual) return;
    const QPoint d = event->globalPosition().toPoint() - m_start;
    QRect g = m_startGeometry;
    const QSize min = window()->minimumSize();
    if (m_edges & Qt::LeftEdge) g.setLeft(qMin(g.left() + d.x(), g.right() - min.width() + 1));
    if (m_edges & Qt::RightEdge) g.setRight(g.right() + d.x());
    if (m_edges & Qt::TopEdge) g.setTop(qMin(g.top() + d.y(), g.bottom() - min.height() + 1));
    if (m_edges & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
    window()->setGeometry(g);
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent *)
{
    m_manual = false;
}
