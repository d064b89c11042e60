#pragma once

#include <QScrollBar>
#include <QStyle>

#include <optional>

// The note boxes' scroll bar: the application style's geometry and behaviour, painted in flat
// fills. The style's gradients are spread over Qt's thread pool row by row, and a full week's
// six bars waited on it in the window's first frame.
class TNoteScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit TNoteScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The colours, for tests and for anything drawn beside the bar.
    static QColor grooveColor();
    static QColor sliderColor(bool hovered, bool pressed);
    static QColor arrowColor(bool enabled);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Which part the pointer is over and which it pressed: QScrollBar keeps both to itself.
    std::optional<QPoint> m_hover;
    QStyle::SubControl m_pressed = QStyle::SC_None;
};
