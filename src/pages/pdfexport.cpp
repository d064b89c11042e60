/*
 * Builds a PDF of whole weeks for a date range. write groups the notes by day and fills each
 * week's six slots from the range. WeekPages::Layout splits each week into pages, which are
 * painted through one QPainter on a QPdfWriter that writes into a memory buffer. Only after the
 * painter ends is the buffer passed through PdfUnicode::fixed and copied to the output device.
 * writeFile wraps write in a QSaveFile, so the target is replaced only on commit.
 */
#include "pdfexport.h"

#include "pdfunicode.h"
#include "weekpages.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <memory>

namespace PdfExport
{
namespace
{

QDate mondayOf(const QDate &day)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Thursday (4) moves back 3 days and a
    // Monday stays where it is.
    return day.addDays(1 - day.dayOfWeek());
}

} // namespace

int weekCount(const Range &range)
{
    // An invalid or reversed range touches no week, so the loop in write runs zero times and no
    // page is made.
    if (!range.from.isValid() || !range.to.isValid() || range.to < range.from) return 0;
    // Counts the Mondays from the first week to the last, inclusive. From a Wednesday to the
    // following week's Tuesday the two Mondays are 7 days apart, which gives 7 / 7 + 1 = 2.
    return int(mondayOf(range.from).daysTo(mondayOf(range.to)) / 7 + 1);
}

Result write(QIODevice &out, const QList<PageNotes::Note> &notes, const Range &range,
             const Progress &progress)
{
    Result result;
    // The map holds pointers into `notes`, which outlives the loop. A later note for the same day
    // replaces an earlier one.
    QHash<QDate, const PageNotes::Note *> byDay;
    for (const PageNotes::Note &note : notes)
        byDay.insert(note.day, &note);

    // In memory first: the text map is corrected once the file is whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(600);
    pdf.setCreator(QStringLiteral("KQ周记事本"));
    pdf.setTitle(QStringLiteral("记事 %1—%2")
                     .arg(range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate)));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), range.orientation,
                                  QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    // The layout gets the paint rectangle in pixels at the resolution set above, so all of its
    // lengths, including mm(), are in those units.
    const WeekPages::Layout layout(&pdf, pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    QPainter painter;

    const int total = weekCount(range);
    QDate monday = mondayOf(range.from);
    // There is one iteration per week of the range, even when the week has nothing to print, so
    // the progress count reaches the total.
    for (int done = 0; done < total; ++done, monday = monday.addDays(7)) {
        WeekPages::Week week{monday, {}};
        std::array<std::unique_ptr<QTextDocument>, 6> docs;
        bool any = false;
        for (int slot = 0; slot < 6; ++slot) {
            // Slot 5 spans Saturday and Sunday. A slot is skipped only when its whole span lies
            // outside the range, and its note is looked up by the slot's first day.
            const QDate first = monday.addDays(slot), last = monday.addDays(slot == 5 ? 6 : slot);
            if (last < range.from || first > range.to) continue;
            if (const PageNotes::Note *note = byDay.value(first)) {
                docs[slot] = WeekPages::noteDocument(note->content, note->plain);
                // A note whose text is blank counts as no note.
                if (PageNotes::isBlank(docs[slot]->toPlainText())) docs[slot].reset();
            }
            // With everyDay false, an empty slot stays nullopt and is left off the page. With
            // everyDay true it gets a null document, so only its caption is printed.
            if (!docs[slot] && !range.everyDay) continue;
            week.notes[slot] = docs[slot].get();
            any = true;
            if (docs[slot]) ++result.days;
        }
        // A week with no slot to show produces no page but still counts as a progress step.
        if (any) {
            for (const WeekPages::Page &page : layout.pages(week)) {
                // The first page is opened by painter.begin, and each later one by newPage.
                if (result.pages == 0) {
                    if (!painter.begin(&pdf)) {
                        result.error = QStringLiteral("无法写入 PDF");
                        return result;
                    }
                } else if (!pdf.newPage()) {
                    result.error = QStringLiteral("无法写入 PDF");
                    return result;
                }
                layout.paint(painter, page);
                ++result.pages;
            }
        }
        // A false return stops the export after the current week, once its pages are painted.
        if (progress && !progress(done + 1, total)) {
            result.cancelled = true;
            break;
        }
    }
    // end() finishes the PDF in the buffer. Its failure is not reported when the export was
    // already cancelled.
    if (painter.isActive() && !painter.end() && !result.cancelled)
        result.error = QStringLiteral("无法写入 PDF");
    // Nothing reaches `out` unless at least one page was painted without error.
    if (result.cancelled || !result.error.isEmpty() || result.pages == 0) return result;
    const QByteArray file = PdfUnicode::fixed(buffer.data());
    if (out.write(file) != file.size()) result.error = out.errorString();
    return result;
}

Result writeFile(const QString &path, const QList<PageNotes::Note> &notes, const Range &range,
                 const Progress &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Result result;
        result.error = file.errorString();
        return result;
    }
    Result result = write(file, notes, range, progress);
    if (result.cancelled || !result.error.isEmpty() || result.pages == 0) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) result.error = file.errorString();
    return result;
}

} // namespace PdfExport
