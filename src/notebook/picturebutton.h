#pragma once

#include <QLabel>
#include <QPixmap>

// A picture that acts as a button: normal, highlighted under the pointer, pressed; a click is a
// release over the picture after a press on it.
class TPictureButton : public QLabel
{
    Q_OBJECT
public:
    // The three pictures by their names in KqResources::pixmap.
    TPictureButton(const QString &normal, const QString &highlight, const QString &down,
                   QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The pointer and the press pictures are made when first shown, not with the window.
    const QPixmap &highlight();
    const QPixmap &down();

    QPixmap m_normal, m_highlight, m_down;
    QString m_highlightName, m_downName;
    bool m_pressed = false;
};
