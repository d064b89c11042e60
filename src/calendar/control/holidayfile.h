#pragma once

// The user's own holiday arrangements: a file of the compiled-in table's form (one line per
// day, YYYY-MM-DD<TAB>休|班<TAB>name, '#' for comments), UTF-8, whose years replace or add to
// the compiled-in years for every calendar of the process.

#include <QList>
#include <QString>

struct THolidayFileResult {
    bool Found = false;   // the file exists
    bool Readable = true; // and could be read
    QList<int> BadLines;  // skipped lines, counted from 1
    QList<int> Years;     // years the file gives
};

// Makes the compiled-in table, overlaid with the file at path when there is one, the table
// every calendar reads. A file that cannot be read leaves the compiled-in table.
THolidayFileResult LoadHolidayFile(const QString &path);

// The window's one-line notice for a result, empty when there is nothing to tell.
QString HolidayFileNotice(const THolidayFileResult &result);
