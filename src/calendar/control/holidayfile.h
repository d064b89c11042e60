#pragma once

// The user's own holiday arrangements: a file of the compiled-in table's form (one line per
// day, YYYY-MM-DD<TAB>休|班<TAB>name, '#' for comments), UTF-8, whose years replace or add to
// the compiled-in years for every calendar of the process. The window and kqcal read the same
// file, Data/holidays.txt of the program folder.

#include <QList>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

struct THolidayLineError {
    int Line = 0; // counted from 1
    QString Reason;
    friend bool operator==(const THolidayLineError &, const THolidayLineError &) = default;
};

struct THolidayFileResult {
    bool Found = false;              // the file exists
    bool Readable = true;            // and could be read
    QList<THolidayLineError> Errors; // skipped lines
    QList<int> Years;                // years the file gives
};

// The file of the program folder, Data/holidays.txt.
QString UserHolidayFilePath();

// Makes the compiled-in table, overlaid with the file at path when there is one, the table
// every calendar reads. A file that cannot be read leaves the compiled-in table.
THolidayFileResult LoadHolidayFile(const QString &path);

// One short line for the window's notice ("holidays.txt 第5行：…"), empty when there is
// nothing to tell; the details name the file and every skipped line, for the tooltip.
QString HolidayFileNotice(const THolidayFileResult &result);
QString HolidayFileDetails(const THolidayFileResult &result);

// Loads the file and loads it again whenever it is written, made or removed, so that a fixed
// file clears its notice without a restart.
class THolidayFileWatcher : public QObject
{
    Q_OBJECT
public:
    explicit THolidayFileWatcher(const QString &path, QObject *parent = nullptr);

    const THolidayFileResult &Result() const { return FResult; }
    QString Notice() const { return HolidayFileNotice(FResult); }
    QString Details() const { return HolidayFileDetails(FResult); }
    void Reload();

signals:
    // The table every calendar reads was replaced: months shown must be built again.
    void Changed();

private:
    void Watch();

    QString FPath;
    THolidayFileResult FResult;
    QFileSystemWatcher *FWatcher = nullptr;
};
