#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class QMouseEvent;

// Moves a borderless window by a press on its background: the window system moves it where
// it can; elsewhere (offscreen, some X11 window managers) the window follows the pointer.
class WindowDrag
{
public:
    // A left press: true when it starts a move.
    bool press(QWidget *window, QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release() { m_offset.reset(); }

private:
    // The press point relative to the window's frame.
    std::optional<QPoint> m_offset;
};

// One edge or corner of the band along a borderless window's edges that sizes it. Where the
// platform has no system resize, the window is sized from the mouse moves.
class ResizeGrip : public QWidget
{
public:
    ResizeGrip(Qt::Edges edges, QWidget *window);

    // A grip on all four edges and corners of the window, placed again by placeAll.
    static void install(QWidget *window);
    static void placeAll(QWidget *window);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();

    Qt::Edges m_edges;
    bool m_manual = false;
    QPoint m_start;
    QRect m_startGeometry;
};
