#include "holidayfile.h"

#include "regularfile.h"

#include <holidays.h>

#include <QFile>
#include <QStringList>

namespace
{

// Enough line numbers to find the first faults; the rest are counted.
constexpr int kListedLines = 5;

} // namespace

THolidayFileResult LoadHolidayFile(const QString &path)
{
    THolidayFileResult result;
    HolidayTable table = BuiltInHolidays();
    QFile file(path);
    result.Found = file.exists();
    if (result.Found) {
        // Read like every other file of the data folder: a FIFO there must not hold up the start.
        if (!RegularFile::openForReading(file, path)) {
            result.Readable = false;
        } else {
            const QByteArray text = file.readAll();
            std::vector<int> bad;
            const HolidayTable user =
                HolidayTable::Parse(std::string_view(text.constData(), text.size()), &bad);
            table.ReplaceYears(user);
            result.BadLines = QList<int>(bad.begin(), bad.end());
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
    if (result.BadLines.isEmpty()) return {};
    QStringList numbers;
    for (int i = 0; i < result.BadLines.size() && i < kListedLines; ++i)
        numbers << QString::number(result.BadLines[i]);
    QString lines = numbers.join(u'、');
    if (result.BadLines.size() > kListedLines)
        lines += u"等 %1 行"_qs.arg(result.BadLines.size());
    else
        lines += u" 行"_qs;
    return u"节假日文件 holidays.txt 第 %1格式不对，已跳过"_qs.arg(lines);
}
