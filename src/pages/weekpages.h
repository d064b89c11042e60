#pragma once

// One week on paper: a header with the year, week number and dates, and the six boxes with
// their rich text, each under its day's caption; portrait pages put them in two columns,
// landscape pages in three as on the screen. A note too long for its box is shrunk down to a
// readable minimum; what still does not fit continues on pages marked "（续）", line by line,
// so nothing is ever cut off.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace WeekPages
{

// A note as the boxes show it, in the print size: the box's default font, the stored RTF (or
// the plain text where the row holds no RTF).
std::unique_ptr<QTextDocument> noteDocument(const QByteArray &content, const QString &plain);

// The smallest share of its own size a note's text is shrunk to before it continues.
inline constexpr double kMinScale = 0.72;

struct Week {
    QDate monday;
    // Monday ... Friday, Saturday with Sunday. nullopt: the box is left off the page (outside
    // a range, or empty where only days with notes are wanted); a null or blank note: the box
    // shows its caption alone. A default font in pixels (the boxes') prints at as many points
    // times 0.75, the size the screen shows.
    std::array<std::optional<const QTextDocument *>, 6> notes;
};

// A part of one note on a page, in the device's units.
struct Box {
    int slot = 0;          // 0 ... 5
    QRectF frame;          // caption and text
    QRectF captionRect;    // the caption's band at the top of the frame
    QRectF textRect;       // where the text goes
    QString caption;       // "周三 12月9日 初一", with "（续）" on a continuation
    double scale = 1;      // the text's share of its own size
    int from = 0;          // the characters shown, positions in the note's document
    int to = 0;            // (end exclusive); from == to: none
    double textHeight = 0; // height of the shown lines as painted
    // The laid-out copy the part is painted from and its lines' span in it.
    std::shared_ptr<QTextDocument> doc;
    int docOffset = 0; // the note's position of the copy's first character
    double top = 0, bottom = 0;
};

struct Page {
    QString header; // "2026年 第50周　12月7日—12月13日", with "（续）" on a continuation
    bool continued = false;
    QList<Box> boxes;
};

// "2026年 第50周　12月7日—12月13日" (years at both ends where the week spans two).
QString weekHeading(const QDate &monday);

// Lays out weeks for pages of `area` (the printable part, in device units) on `device`, whose
// resolution sets the units; the device is used for font metrics only.
class Layout
{
public:
    Layout(QPaintDevice *device, const QSizeF &area);
    QList<Page> pages(const Week &week) const;
    // Paints one page with the painter's origin at the top left of the area.
    void paint(QPainter &painter, const Page &page) const;

    double mm(double millimetres) const { return millimetres * m_dpi / 25.4; }

private:
    QPaintDevice *m_device;
    QSizeF m_area;
    double m_dpi;
};

} // namespace WeekPages
