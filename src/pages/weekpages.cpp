/*
 * Turns a week's notes into printable pages and paints them. noteDocument builds the rich text of
 * one box at print size. Layout::pages places the week's boxes in a grid on a first page,
 * shrinking each note to fit its box down to kMinScale. It also collects what still overflows into
 * documents that continue, full width, on continuation pages. Layout::paint draws one Page from
 * its Box records, which share laid-out document copies and give the vertical span of lines to
 * show.
 */
#include "weekpages.h"

#include "daycaption.h"
#include "pagenotes.h"
#include "rtfcodec.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

namespace WeekPages
{
namespace
{

// The boxes' own font.
constexpr int kBoxPixelSize = 15;

QString captionOf(const QDate &day)
{
    // The QDate goes through its Julian day number into the day count of daycaption.h, and the
    // short caption text of that day is returned.
    return QString::fromStdString(
        ShortCaptionText(DayCaptionOf(daycount::DayOfJulianDay(day.toJulianDay()))));
}

QString slotCaption(const QDate &monday, int slot)
{
    // Slot 5 shows Saturday and Sunday, so its caption joins the two.
    if (slot < 5) return captionOf(monday.addDays(slot));
    return captionOf(monday.addDays(5)) + QStringLiteral(" / ") + captionOf(monday.addDays(6));
}

QFont pageFont(double points, QFont::Weight weight)
{
    QFont font(QStringLiteral("黑体"));
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

const QFont &headerFont()
{
    // Built on first use and then reused for every layout and paint.
    static const QFont font = pageFont(14, QFont::Bold);
    return font;
}

const QFont &captionFont()
{
    static const QFont font = pageFont(10, QFont::DemiBold);
    return font;
}

struct Line {
    double top, bottom;
    int position; // of the line's first character
};

std::vector<Line> linesOf(const QTextDocument &doc)
{
    // Collects every laid-out line in document coordinates: the block layout's y plus the line's
    // own y. Each line also records its first character as a document position, so later code can
    // cut the note at a line.
    std::vector<Line> lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        // A block without a layout contributes no lines.
        if (!layout) continue;
        const double y = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back(
                {y + line.y(), y + line.y() + line.height(), block.position() + line.textStart()});
        }
    }
    return lines;
}

// The end of the lines [first, count) that fit into `height` (document units), at least one.
size_t fittingEnd(const std::vector<Line> &lines, size_t first, double height)
{
    size_t end = first + 1;
    while (end < lines.size() && lines[end].bottom - lines[first].top <= height)
        ++end;
    return end;
}

// The boxes' pixels are those of a screen, 96 to the inch; on paper the same size in points.
QFont printFont(QFont font)
{
    // A 15-pixel font becomes 11.25 points. Fonts already sized in points pass through unchanged.
    if (font.pixelSize() > 0) font.setPointSizeF(font.pixelSize() * 0.75);
    return font;
}

} // namespace

std::unique_ptr<QTextDocument> noteDocument(const QByteArray &content, const QString &plain)
{
    auto doc = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("宋体"));
    // Read with the boxes' font, so that text the codec leaves unset follows it the same way.
    font.setPixelSize(kBoxPixelSize);
    doc->setDefaultFont(font);
    // Empty content is not handed to the codec.
    if (!content.isEmpty()) Rtf::read(content, *doc);
    // Falls back to the plain text when the RTF is empty or reads as blank. CRLF line ends are
    // turned into single newlines first.
    if (PageNotes::isBlank(doc->toPlainText()) && !PageNotes::isBlank(plain))
        doc->setPlainText(QString(plain).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The default font switches to the print size only after reading, so text the codec left on
    // the default follows it.
    doc->setDefaultFont(printFont(font));
    return doc;
}

QString weekHeading(const QDate &monday)
{
    int weekYear = 0;
    // The ISO week and the year it belongs to come from QDate. Near the turn of the year that can
    // differ from the year of the dates.
    const int week = monday.weekNumber(&weekYear);
    const DayCaption first = DayCaptionOf(daycount::DayOfJulianDay(monday.toJulianDay()));
    const QDate sunday = monday.addDays(6);
    const DayCaption last = DayCaptionOf(daycount::DayOfJulianDay(sunday.toJulianDay()));
    const auto date = [](const DayCaption &c, bool withYear) {
        return (withYear ? QStringLiteral("%1年").arg(c.year) : QString()) +
               QStringLiteral("%1月%2日").arg(c.month).arg(c.day);
    };
    // Years are printed at both ends only when Monday and Sunday fall in different caption years.
    const bool twoYears = first.year != last.year;
    return QStringLiteral("%1年 第%2周　%3—%4")
        .arg(weekYear)
        .arg(week)
        .arg(date(first, twoYears), date(last, twoYears));
}

Layout::Layout(QPaintDevice *device, const QSizeF &area)
    : m_device(device), m_area(area), m_dpi(device->logicalDpiY())
{
}

QList<Page> Layout::pages(const Week &week) const
{
    const bool landscape = m_area.width() > m_area.height();
    // A landscape area gets three columns of two rows, and a portrait one two columns of three
    // rows. Either way the six slots fill the grid.
    const int columns = landscape ? 3 : 2;
    const int rows = 6 / columns;
    const double gap = mm(4), pad = mm(1.5);
    // The header's text height plus 4 mm of space. paint draws the rule 1.5 mm below the text.
    const double headerHeight = QFontMetricsF(headerFont(), m_device).height() + mm(4);
    const double cellWidth = (m_area.width() - gap * (columns - 1)) / columns;
    const double cellHeight = (m_area.height() - headerHeight - gap * (rows - 1)) / rows;
    const QFontMetricsF captionMetrics(captionFont(), m_device);
    // The caption's height when wrapped to the box width minus the padding, plus padding above and
    // below.
    const auto captionHeight = [&](const QString &caption, double width) {
        return captionMetrics
                   .boundingRect(QRectF(0, 0, width - 2 * pad, 1e6), Qt::TextWordWrap, caption)
                   .height() +
               2 * pad;
    };
    // Each call clones the note, so the caller's document is never changed. The clone is laid out
    // at a width in its own unscaled units. A box shrunk to scale s is therefore laid out at width
    // / s and painted scaled by s. printFont converts pixel fonts, while a note from noteDocument
    // is already in points and stays as it is.
    const auto laidOut = [this](const QTextDocument &note, double width) {
        std::shared_ptr<QTextDocument> doc(note.clone());
        doc->setDefaultFont(printFont(note.defaultFont()));
        doc->documentLayout()->setPaintDevice(m_device);
        doc->setDocumentMargin(0);
        doc->setTextWidth(width);
        // The layout works lazily; the lines are read from every block.
        doc->documentLayout()->documentSize();
        return doc;
    };

    // One band height for the grid, so that the text of every box starts on one line.
    std::array<QString, 6> captions;
    // Only the slots that are shown take part, and the tallest caption sets the band for all of
    // them.
    double band = 0;
    for (int slot = 0; slot < 6; ++slot) {
        if (!week.notes[slot]) continue;
        captions[slot] = slotCaption(week.monday, slot);
        band = std::max(band, captionHeight(captions[slot], cellWidth));
    }

    // What did not fit into its box even at the smallest size, as a document of its own.
    struct Rest {
        int slot;
        QString caption;
        std::unique_ptr<QTextDocument> doc;
        // Holds the note with everything before `offset` deleted.
        int offset; // its position 0 in the note
    };
    std::vector<Rest> rests;

    const QString heading = weekHeading(week.monday);
    // The first page always exists, even when the week shows no box.
    QList<Page> pages{Page{heading, false, {}}};
    for (int slot = 0; slot < 6; ++slot) {
        if (!week.notes[slot]) continue;
        Box box;
        box.slot = slot;
        box.caption = captions[slot];
        // Slots fill the grid row by row. Slot 4 goes to column 0 of row 2 in portrait and to
        // column 1 of row 1 in landscape.
        box.frame =
            QRectF((slot % columns) * (cellWidth + gap),
                   headerHeight + (slot / columns) * (cellHeight + gap), cellWidth, cellHeight);
        box.captionRect = QRectF(box.frame.topLeft(), QSizeF(cellWidth, band));
        box.textRect = box.frame.adjusted(pad, band + pad, -pad, -pad);
        const QTextDocument *note = *week.notes[slot];
        // A null or blank note gives a box with its caption only. Its doc stays null, so paint
        // draws no text there.
        if (note && !PageNotes::isBlank(note->toPlainText())) {
            const double width = box.textRect.width(), height = box.textRect.height();
            // Lays the note out at width / scale and accepts it when its height, scaled back, fits
            // the box. Otherwise it returns null.
            const auto fits = [&](double scale) -> std::shared_ptr<QTextDocument> {
                auto doc = laidOut(*note, width / scale);
                return doc->size().height() * scale <= height ? doc : nullptr;
            };
            std::shared_ptr<QTextDocument> doc = fits(1.0);
            double scale = 1.0;
            if (!doc) {
                // When even kMinScale is too large, the note is laid out at kMinScale and the rest
                // continues. Otherwise the largest fitting scale is searched for between kMinScale
                // and 1.
                if ((doc = fits(kMinScale))) {
                    // The largest size that fits, to within a few hundredths.
                    double low = kMinScale, high = 1.0;
                    // Five halvings narrow the 0.28 gap to under 0.01. `low` always holds a scale
                    // that fits, and doc always holds its layout.
                    for (int i = 0; i < 5; ++i) {
                        const double middle = (low + high) / 2;
                        if (auto tried = fits(middle)) {
                            low = middle;
                            doc = std::move(tried);
                        } else {
                            high = middle;
                        }
                    }
                    scale = low;
                } else {
                    scale = kMinScale;
                    doc = laidOut(*note, width / scale);
                }
            }
            const std::vector<Line> lines = linesOf(*doc);
            // height / scale converts the box height into the document's unscaled units.
            const size_t end = lines.empty() ? 0 : fittingEnd(lines, 0, height / scale);
            box.scale = scale;
            box.doc = doc;
            box.docOffset = 0;
            box.top = 0;
            box.bottom = end ? lines[end - 1].bottom : 0;
            box.textHeight = box.bottom * scale;
            // `to` is the first character of the first line left out. When all lines fit it is
            // characterCount() - 1, which leaves out the final paragraph separator.
            box.to = end < lines.size() ? lines[end].position : note->characterCount() - 1;
            if (end < lines.size()) {
                // The rest is a fresh clone with everything before `to` deleted, so it starts with
                // the first line that did not fit. The offset keeps its start in the note for the
                // later parts' positions.
                std::unique_ptr<QTextDocument> rest(note->clone());
                rest->setDefaultFont(printFont(note->defaultFont()));
                QTextCursor cut(rest.get());
                cut.setPosition(box.to, QTextCursor::KeepAnchor);
                cut.removeSelectedText();
                rests.push_back(
                    {slot, captions[slot] + QStringLiteral("（续）"), std::move(rest), box.to});
            }
        }
        pages.front().boxes.append(box);
    }

    // Continuations: full-width parts one under the other, in the shrunk size of their box.
    const double width = m_area.width();
    // Starting at the bottom marks the first page as full, and together with its continued flag
    // this makes the first rest open a continuation page.
    double y = m_area.height();
    for (const Rest &rest : rests) {
        const double band = captionHeight(rest.caption, width);
        // Each rest is laid out once, at kMinScale over the full width, and its parts share that
        // copy.
        auto doc = laidOut(*rest.doc, (width - 2 * pad) / kMinScale);
        const std::vector<Line> lines = linesOf(*doc);
        for (size_t first = 0; first < lines.size();) {
            // The room left below y for this part's lines, after its caption band and padding.
            const double room = m_area.height() - y - band - 2 * pad;
            // A fresh continuation page takes a line whatever its height, so this ends.
            const bool fresh = pages.back().continued && pages.back().boxes.isEmpty();
            // A new page is opened when the current one is the week's first page or when the next
            // line does not fit. y then restarts below the header and the same line is tried
            // again.
            if (!pages.back().continued ||
                (!fresh && room < (lines[first].bottom - lines[first].top) * kMinScale)) {
                pages.append(Page{heading + QStringLiteral("（续）"), true, {}});
                y = headerHeight;
                continue;
            }
            const size_t end = fittingEnd(lines, first, room / kMinScale);
            Box box;
            box.slot = rest.slot;
            box.caption = rest.caption;
            box.scale = kMinScale;
            box.doc = doc;
            box.docOffset = rest.offset;
            box.top = lines[first].top;
            box.bottom = lines[end - 1].bottom;
            box.textHeight = (box.bottom - box.top) * kMinScale;
            box.frame = QRectF(0, y, width, band + 2 * pad + box.textHeight);
            box.captionRect = QRectF(box.frame.topLeft(), QSizeF(width, band));
            box.textRect = box.frame.adjusted(pad, band + pad, -pad, -pad);
            // Positions in the rest document plus its offset give positions in the note.
            box.from = rest.offset + lines[first].position;
            box.to = rest.offset +
                     (end < lines.size() ? lines[end].position : rest.doc->characterCount() - 1);
            pages.back().boxes.append(box);
            // The next part starts one gap below, so several rests can share a continuation page.
            y += box.frame.height() + gap;
            first = end;
            // With lines left, room becomes negative on the next pass, which opens a new page.
            if (first < lines.size()) y = m_area.height(); // the page is full
        }
    }
    return pages;
}

void Layout::paint(QPainter &painter, const Page &page) const
{
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(headerFont());
    // The header text is centred in its own height. The boxes start 4 mm below it, and the rule is
    // drawn at 1.5 mm.
    const double headerHeight = QFontMetricsF(headerFont(), m_device).height();
    painter.drawText(QRectF(0, 0, m_area.width(), headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     page.header);
    painter.setPen(QPen(Qt::black, mm(0.3)));
    painter.drawLine(QPointF(0, headerHeight + mm(1.5)),
                     QPointF(m_area.width(), headerHeight + mm(1.5)));
    painter.setFont(captionFont());
    const double pad = mm(1.5);
    for (const Box &box : page.boxes) {
        // The band is filled before the frame is drawn, so the frame line stays on top.
        painter.fillRect(box.captionRect, QColor(0xec, 0xec, 0xec));
        painter.setPen(QPen(QColor(0x99, 0x99, 0x99), mm(0.2)));
        painter.drawRect(box.frame);
        painter.setPen(Qt::black);
        painter.drawText(box.captionRect.adjusted(pad, pad, -pad, -pad),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, box.caption);
        // Captions are drawn for every box. Only parts with a document and at least one line go on
        // to draw text.
        if (!box.doc || box.bottom <= box.top) continue;
        painter.save();
        // Move to the text rectangle, scale by box.scale, then shift up by box.top, so the part's
        // first line lands at the top of the rectangle while the document draws in its own units.
        painter.translate(box.textRect.topLeft());
        painter.scale(box.scale, box.scale);
        painter.translate(0, -box.top);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws the lines that touch its clip (comparing in 1/64 units); a clip a
        // little smaller keeps the line just above and just below out, so the PDF holds no
        // hidden copy of text another part shows.
        context.clip = QRectF(0, box.top + 0.5, box.doc->textWidth(), box.bottom - box.top - 1);
        context.palette.setColor(QPalette::Text, Qt::black);
        // The same clip, in the transformed coordinates, also keeps the painter inside the part.
        painter.setClipRect(context.clip);
        box.doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.restore();
}

} // namespace WeekPages
