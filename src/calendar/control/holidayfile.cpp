#include "holidayfile.h"

#include "programfolder.h"
#include "regularfile.h"

#include <holidays.h>

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>

QString UserHolidayFilePath()
{
    return ProgramFolder::path(u"Data/holidays.txt"_qs);
}

THolidayFileResult LoadHolidayFile(const QString &path)
{
    THolidayFileResult result;
    HolidayTable table = BuiltInHolidays();
    QFile file(path);
    result.Found = !path.isEmpty() && file.exists();
    if (result.Found) {
        // Read like every other file of the data folder: a FIFO there must not hold up the start.
        if (!RegularFile::openForReading(file, path)) {
            result.Readable = false;
        } else {
            const QByteArray text = file.readAll();
            std::vector<HolidayLineError> errors;
            const HolidayTable user =
                HolidayTable::Parse(std::string_view(text.constData(), text.size()), &errors);
            table.ReplaceYears(user);
            for (const HolidayLineError &e : errors)
                result.Errors.append({e.line, QString::fromStdString(e.reason)});
            const std::vector<int> years = user.Years();
            result.Years = QList<int>(years.begin(), years.end());
        }
    }
    SetActiveHolidays(std::move(table));
    return result;
}

QString HolidayFileNotice(const THolidayFileResult &result)
{
    if (!result.Found) return {};
    if (!result.Readable) return u"节假日文件 holidays.txt 无法读取，仍用内置的放假安排"_qs;
    if (result.Errors.isEmpty()) return {};
    const THolidayLineError &first = result.Errors.first();
    QString text = u"holidays.txt 第%1行：%2"_qs.arg(first.Line).arg(first.Reason);
    if (result.Errors.size() > 1) text += u"（共 %1 行有误）"_qs.arg(result.Errors.size());
    return text;
}

QString HolidayFileDetails(const THolidayFileResult &result)
{
    if (result.Errors.isEmpty()) return {};
    QStringList lines{u"节假日文件 holidays.txt 中这些行有误："_qs};
    for (const THolidayLineError &e : result.Errors)
        lines << u"第%1行：%2"_qs.arg(e.Line).arg(e.Reason);
    lines << u"这些行已跳过，文件的其余各行照常使用。"_qs;
    return lines.join(u'\n');
}

THolidayFileWatcher::THolidayFileWatcher(const QString &path, QObject *parent)
    : QObject(parent), FPath(path), FWatcher(new QFileSystemWatcher(this))
{
    // An editor that saves by replacing the file drops it from the watch: the folder tells of
    // the new file, and each reload watches the file again.
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, &THolidayFileWatcher::Reload);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        const bool exists = QFileInfo::exists(FPath);
        if (exists != FResult.Found || (exists && !FWatcher->files().contains(FPath))) Reload();
    });
    FResult = LoadHolidayFile(FPath);
    Watch();
}

void THolidayFileWatcher::Reload()
{
    FResult = LoadHolidayFile(FPath);
    Watch();
    emit Changed();
}

void THolidayFileWatcher::Watch()
{
    const QString folder = QFileInfo(FPath).absolutePath();
    if (QFileInfo::exists(folder) && !FWatcher->directories().contains(folder))
        FWatcher->addPath(folder);
    if (QFileInfo(FPath).isFile() && !FWatcher->files().contains(FPath)) FWatcher->addPath(FPath);
}
