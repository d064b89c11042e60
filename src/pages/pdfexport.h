#pragma once

// A PDF of a range of days: the weeks of the range as printed, each week one page (and its
// continuations), the days outside the range left off. The fonts go into the file, so the
// Chinese text stays text that can be selected and searched.

#include "pagenotes.h"

#include <QDate>
#include <QList>
#include <QPageLayout>
#include <QString>

#include <functional>

class QIODevice;

namespace PdfExport
{

struct Range {
    QDate from, to;
    bool everyDay = false; // false: only days with a note
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

struct Result {
    bool cancelled = false;
    int days = 0;  // boxes with a note that went into the file
    int pages = 0; // 0: nothing to write, no file made
    QString error; // empty on success
};

// Weeks touched by the range: the steps reported to `progress`.
int weekCount(const Range &range);

// Called after each week with the weeks done and the total; false stops the export.
using Progress = std::function<bool(int done, int total)>;

// Writes to `out`, which must be open for writing. notes: those of the range (more do no harm).
Result write(QIODevice &out, const QList<PageNotes::Note> &notes, const Range &range,
             const Progress &progress = {});

// The same into a file, which is replaced only when the export completes; a cancelled or failed
// export and one without pages leave an existing file as it was.
Result writeFile(const QString &path, const QList<PageNotes::Note> &notes, const Range &range,
                 const Progress &progress = {});

} // namespace PdfExport
