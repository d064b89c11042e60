#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

// "data\FormSize.ini", one decimal value a line: the letter style, the window's width, height,
// left and top (its bounds when not maximised), the month, and 1 when the window was maximised.
// Files without the last line, as older versions wrote them, read as not maximised.
namespace FormSize
{

QString path();

struct Contents {
    bool exists = false;
    // Lines 1 ... 5 in order, as far as they could be read; reading stops at the first line
    // that is missing or not an integer, and `error` says which.
    QList<int> values;
    QString error;
    // Line 6 as text, and its integer value when it is one.
    std::optional<QString> monthText;
    std::optional<int> month;
    bool maximized = false;
};

Contents read();

// Replaces the file with the six lines (seven when maximised); false with the reason when it cannot
// be written (a read-only file included).
bool write(const std::array<int, 5> &values, const QString &month, bool maximized, QString *error);

// The first placement and the maximise button measure the whole screen, which includes the task
// bar; this many pixels are kept free at the screen's bottom edge for it.
inline constexpr int kTaskBarAllowance = 30;

// Bounds as read from the file, made safe to apply: width and height no larger than the screens'
// available area (the window's minimum size still wins over it), and left and top brought
// within one window's size of that area, so that values such as 2147483647 can neither make a
// window of tens of thousands of pixels nor overflow the rectangle's arithmetic. With no screen
// at all the window gets its minimum size at the origin.
QRect fittedBounds(int left, int top, int width, int height, const QList<QRect> &available,
                   const QSize &minimum);

// Bounds that no screen shows enough of to grab the window are moved into the primary
// screen's available area, keeping their size; other bounds come back unchanged.
QRect visibleBounds(const QRect &bounds, const QList<QRect> &screens, const QRect &primary);

// The part of a screen a window is placed in: the available area, less the task bar allowance
// at the bottom when the desktop reports no panel at all.
QRect placementArea(const QRect &screen, const QRect &available);
// The placement areas of all screens, paired by index.
QList<QRect> placementAreas(const QList<QRect> &screens, const QList<QRect> &available);

// The window's minimum size, shrunk to an area smaller than it.
QSize minimumFor(const QRect &area, const QSize &minimum);

// Bounds that a screen shows whole, title row and title buttons included: sized to fit the
// area sharing the most with them (the primary one when none does), then moved into it.
QRect placedBounds(const QRect &bounds, const QList<QRect> &areas, const QRect &primary);

} // namespace FormSize
