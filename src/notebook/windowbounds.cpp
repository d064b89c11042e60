#include "windowbounds.h"

#include "formsize.h"
#include "services.h"

#include <QWidget>

WindowBounds::WindowBounds(QWidget &window, Services &services, QSize designed)
    : m_window(window), m_services(services), m_designed(designed)
{
}

QRect WindowBounds::primaryArea() const
{
    return FormSize::placementArea(m_services.screenGeometry(), m_services.availableGeometry());
}

QRect WindowBounds::placed(const QRect &bounds) const
{
    return FormSize::placedBounds(
        bounds,
        FormSize::placementAreas(m_services.screenGeometries(), m_services.availableGeometries()),
        primaryArea());
}

void WindowBounds::keepDesigned()
{
    QRect bounds(QPoint(0, 0), m_designed);
    if (const QRect area = primaryArea(); !area.isEmpty()) {
        bounds.setSize(bounds.size().boundedTo(area.size()).expandedTo(m_window.minimumSize()));
        bounds.moveCenter(area.center());
        bounds = FormSize::placedBounds(bounds, {}, area);
    }
    m_window.resize(bounds.size());
    m_window.move(bounds.topLeft());
}

void WindowBounds::load()
{
    const FormSize::Contents file = FormSize::read();
    if (!file.exists) {
        QRect bounds(QPoint(0, 0), m_window.minimumSize());
        if (const QRect area = primaryArea(); !area.isEmpty()) bounds.moveCenter(area.center());
        m_saved = placed(bounds);
        m_styleNo = 1;
        apply();
        write(false);
        return;
    }
    const QList<int> &v = file.values;
    if (!v.isEmpty()) m_styleNo = v[0];
    if (v.size() == 5) m_saved = QRect(v[3], v[4], v[1], v[2]);
    if (!file.error.isEmpty()) {
        m_services.message(&m_window, file.error);
        keepDesigned();
        return;
    }
    // Line 6 is kept as it was read, good or bad.
    if (file.monthText) m_month = *file.monthText;
    apply();
    // Shown maximised over the restored bounds, which the restore returns to. The window system
    // maximises a window only once it is shown, and the week would be laid out again for that
    // size: the window takes the work area it will fill now.
    if (file.maximized) {
        const QRect restored = m_window.geometry();
        if (const QRect area = maximisedArea(restored); !area.isEmpty() && area != restored) {
            m_window.setGeometry(area);
            m_restoreTo = restored;
        }
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    }
}

QRect WindowBounds::maximisedArea(const QRect &bounds) const
{
    // The screen that holds most of the window, as window managers choose.
    QRect best;
    qint64 most = 0;
    for (const QRect &area : m_services.availableGeometries()) {
        const QRect common = area.intersected(bounds);
        const qint64 size = qint64(common.width()) * common.height();
        if (size > most) {
            most = size;
            best = area;
        }
    }
    return best.isEmpty() ? m_services.availableGeometry() : best;
}

QRect WindowBounds::restoredBounds() const
{
    return m_restoreTo.value_or(m_window.normalGeometry());
}

void WindowBounds::stateChanged()
{
    // Sized for the maximised state before it was shown, the window would keep that size when
    // restored: the window system never saw its restored bounds.
    if (!m_restoreTo || (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    const QRect restored = *m_restoreTo;
    m_restoreTo.reset();
    m_window.setGeometry(restored);
}

void WindowBounds::apply()
{
    QRect bounds =
        FormSize::fittedBounds(m_saved.left(), m_saved.top(), m_saved.width(), m_saved.height(),
                               m_services.availableGeometries(), m_window.minimumSize());
    bounds = placed(bounds);
    m_window.resize(bounds.size());
    // A size the screens cannot hold is not kept.
    m_saved.setSize(m_window.size());
    m_window.move(bounds.topLeft());
}

bool WindowBounds::save()
{
    // A window dragged partly off the screens comes back whole next time.
    const bool maximized = m_window.isMaximized();
    m_saved = placed(maximized ? restoredBounds() : m_window.geometry());
    return write(maximized);
}

bool WindowBounds::write(bool maximized)
{
    QString error;
    if (FormSize::write(
            {m_styleNo, m_saved.width(), m_saved.height(), m_saved.left(), m_saved.top()}, m_month,
            maximized, &error))
        return true;
    m_services.message(&m_window, error);
    return false;
}
