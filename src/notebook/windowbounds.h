#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;
class Services;

// The main window's place on the screens the services report: its designed size, the bounds
// and maximised state of "data\FormSize.ini", and the two values the file carries beside them
// (the letter style and the month), kept as they were read.
class WindowBounds
{
public:
    // The window and the services must outlive this object.
    WindowBounds(QWidget &window, Services &services, QSize designed);

    // The primary screen's area for the window, and bounds moved so that a screen shows them
    // whole.
    QRect primaryArea() const;
    QRect placed(const QRect &bounds) const;

    // The designed size, centred on the primary screen: the bounds when the file is not
    // applied.
    void keepDesigned();
    // Applies the file; a first run places the window at its minimum size and writes the file.
    // A damaged file is reported and the designed bounds kept.
    void load();
    // Takes the window's bounds (those it is restored to, when maximised) and writes the file;
    // false (the error shown) when it cannot be written.
    bool save();
    // The bounds a maximised window returns to.
    QRect restoredBounds() const;
    // The window's state changed: a window first shown maximised goes back to its restored
    // bounds when it leaves that state.
    void stateChanged();

    int styleNo() const { return m_styleNo; }
    QString month() const { return m_month; }
    void setMonth(const QString &month) { m_month = month; }
    void reset() { m_styleNo = 1; }

private:
    void apply();
    bool write(bool maximized);
    // The work area a maximised window with these restored bounds fills.
    QRect maximisedArea(const QRect &bounds) const;

    QWidget &m_window;
    Services &m_services;
    QSize m_designed;
    int m_styleNo = 1;
    QRect m_saved;
    QString m_month;
    // The bounds to restore a window sized for its maximised state before it was shown.
    std::optional<QRect> m_restoreTo;
};
