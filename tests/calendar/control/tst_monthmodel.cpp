// The month model without a widget: cell layout, week numbers, texts, colours and marks.

#include "fifoguard.h"
#include "holidayfile.h"
#include "monthmodel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

const QColor kRed(0xFF, 0x00, 0x00);

TMonthSettings Settings()
{
    TMonthSettings settings;
    settings.ColorDate = QColor(0x4F, 0x4F, 0x4F);
    settings.ColorCnDate = QColor(0x00, 0x80, 0x00);
    settings.ColorHoliday = QColor(0xFF, 0x80, 0x00);
    settings.ColorLunarHolDay = QColor(0x53, 0x53, 0xFF);
    settings.ColorCnHolDay = QColor(0xFF, 0x80, 0x01);
    return settings;
}

// The cell records as one comparable text, so that two builds can be compared whole.
QString Dump(const TMonthModel &model)
{
    QString out;
    for (int t = 1; t <= kCellEntries; ++t) {
        const TcnDateInf &c = model.Cell(t);
        out += QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12\n")
                   .arg(t)
                   .arg(c.Used)
                   .arg(c.DayOfMonth)
                   .arg(c.DayText, c.LunarMonth, c.LunarDay, c.CnText, c.DayColor.name(),
                        c.CnColor.name())
                   .arg(c.HasNote)
                   .arg(static_cast<int>(c.Mark))
                   .arg(c.MarkName);
    }
    return out + QStringList(model.WeekNums.begin(), model.WeekNums.end()).join(u',') +
           model.InfoText;
}

} // namespace

class TestMonthModel : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void textsAndColours();
    void infoLine_data();
    void infoLine();
    void noteProvider();
    void anniversaryProvider();
    void buildIsPure();
    void marks_data();
    void marks();
    void julianMonths_data();
    void julianMonths();
    void holidayFile();
    void holidayFileWatched();
};

void TestMonthModel::layout_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("weeks");

    // Entries t = column + 7 * (row - 1), Sunday first; weeks are the distinct ISO weeks met.
    QTest::newRow("June 2011, from Wednesday")
        << QDate(2011, 6, 30) << 4 << 33 << QStringList{"22", "23", "24", "25", "26", ""};
    QTest::newRow("January 2022, six rows")
        << QDate(2022, 1, 31) << 7 << 37 << QStringList{"52", "1", "2", "3", "4", "5"};
    QTest::newRow("February 2015, four full rows")
        << QDate(2015, 2, 14) << 1 << 28 << QStringList{"5", "6", "7", "8", "9", ""};
    QTest::newRow("February 2021, from Monday")
        << QDate(2021, 2, 1) << 2 << 29 << QStringList{"5", "6", "7", "8", "", ""};
    QTest::newRow("last month accepted")
        << QDate(2100, 12, 31) << 4 << 34 << QStringList{"48", "49", "50", "51", "52", ""};
}

void TestMonthModel::layout()
{
    QFETCH(QDate, date);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, weeks);

    // Without the 休/班 marks, which recolour the numbers of their days.
    TMonthSettings plain = Settings();
    plain.ShowWorkdayMarks = false;
    const TMonthModel model = BuildMonthModel(date, plain);
    QCOMPARE(model.Date, date);
    QCOMPARE(model.SelectedEntry, first + date.day() - 1);
    for (int t = 1; t <= kLastDayEntry; ++t) {
        const TcnDateInf &cell = model.Cell(t);
        const bool inMonth = t >= first && t <= last;
        QCOMPARE(cell.Used, inMonth);
        QCOMPARE(cell.DayOfMonth, inMonth ? t - first + 1 : 0);
        QCOMPARE(cell.DayText, inMonth ? QString::number(t - first + 1) : QString());
        QCOMPARE(cell.CnText.isEmpty(), !inMonth);
        // Saturday and Sunday columns are red whether or not the cell holds a day.
        QCOMPARE(cell.DayColor, (t % 7 == 0 || t % 7 == 1) ? kRed : Settings().ColorDate);
    }
    for (int t : {38, 39, 43, 50})
        QVERIFY(!model.Cell(t).Used);
    for (int t : {40, 41, 42}) {
        QVERIFY(model.Cell(t).Used);
        QVERIFY(!model.Cell(t).DayText.isEmpty());
    }
    QCOMPARE(QStringList(model.WeekNums.begin(), model.WeekNums.end()), weeks);
}

void TestMonthModel::textsAndColours()
{
    // June 2011 (day 1 at entry 4); the colours come from the settings given.
    const TMonthModel model = BuildMonthModel(QDate(2011, 6, 30), Settings());
    struct Lower {
        int day;
        QString text;
        QColor color;
    };
    const Lower lower[] = {
        {1, u"儿童节"_qs, Settings().ColorHoliday},    // civil festival
        {2, u"五月"_qs, kRed},                         // 初一: the lunar month, in red
        {3, u"初二"_qs, Settings().ColorCnDate},       // a plain lunar day
        {6, u"端午节"_qs, Settings().ColorCnHolDay},   // lunar festival
        {22, u"夏至"_qs, Settings().ColorLunarHolDay}, // solar term
    };
    for (const Lower &row : lower) {
        const TcnDateInf &cell = model.Cell(row.day + 3);
        QCOMPARE(cell.CnText, row.text);
        QCOMPARE(cell.CnColor, row.color);
    }
    QCOMPARE(model.Cell(2 + 3).LunarDay, u"初一"_qs);
    QCOMPARE(model.Cell(40).DayText, u"巨蟹"_qs);
    QCOMPARE(model.Cell(41).DayText, u"辛卯"_qs);
    QCOMPARE(model.Cell(42).DayText, u"兔年"_qs);
    QCOMPARE(model.CnDate, u"五月廿九"_qs);
    QCOMPARE(model.CnMonth, u"五月"_qs);
    QCOMPARE(model.CnDay, u"廿九"_qs);
}

void TestMonthModel::infoLine_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("info");

    QTest::newRow("from 1949: the date") << QDate(2011, 6, 30) << u"2011-06-30 农历五月廿九"_qs;
    QTest::newRow("first year without era") << QDate(1949, 1, 1) << u"1949-01-01 农历腊月初三"_qs;
    // The republic counts 1912 as its first year.
    QTest::newRow("before 1949: the era text")
        << QDate(1948, 12, 31) << u"[近、现代]中华民国  民国37年 农历腊月初二"_qs;
    QTest::newRow("a day off names its holiday")
        << QDate(2024, 10, 1) << u"2024-10-01 农历八月廿九 国庆节 休"_qs;
    QTest::newRow("a working day adds nothing")
        << QDate(2024, 10, 12) << u"2024-10-12 农历九月初十"_qs;
}

void TestMonthModel::infoLine()
{
    QFETCH(QDate, date);
    QFETCH(QString, info);
    QCOMPARE(BuildMonthModel(date, Settings()).InfoText, info);
}

void TestMonthModel::noteProvider()
{
    // The note days are data: the month's own are marked, a day of another month is not.
    TMonthSettings settings = Settings();
    for (QDate day(2024, 2, 28); day <= QDate(2024, 4, 3); day = day.addDays(1))
        if (day.dayOfWeek() == 3 || day == QDate(2024, 3, 31)) settings.NoteDays.insert(day);
    const TMonthModel model = BuildMonthModel(QDate(2024, 3, 5), settings);
    const QList<QDate> shown = DaysOfShownMonth(QDate(2024, 3, 5));
    QCOMPARE(shown.size(), 31);
    QCOMPARE(shown.first(), QDate(2024, 3, 1));
    QCOMPARE(shown.last(), QDate(2024, 3, 31));
    // March 2024 starts on a Friday (entry 6): Wednesdays are the 6th, 13th, 20th, 27th.
    for (int day = 1; day <= 31; ++day)
        QCOMPARE(model.Cell(day + 5).HasNote, day % 7 == 6 || day == 31);
    QVERIFY(!BuildMonthModel(QDate(2024, 3, 5), Settings()).Cell(11).HasNote);
}

void TestMonthModel::anniversaryProvider()
{
    TMonthSettings settings = Settings();
    settings.Anniversaries = {
        {QDate(2024, 10, 1), {u"外婆生日（八十大寿）"_qs, u"结婚纪念日（第12年）"_qs}},
        {QDate(2024, 10, 5), {u"忌日"_qs}}};
    // October 2024 starts on a Tuesday (entry 3). The selected day's names end the info line.
    TMonthModel model = BuildMonthModel(QDate(2024, 10, 1), settings);
    QCOMPARE(model.InfoText,
             u"2024-10-01 农历八月廿九 国庆节 休 外婆生日（八十大寿）、结婚纪念日（第12年）"_qs);
    QCOMPARE(model.Cell(3).Anniversaries, settings.Anniversaries.value(QDate(2024, 10, 1)));
    QCOMPARE(model.Cell(7).Anniversaries, QStringList{u"忌日"_qs});
    QVERIFY(model.Cell(8).Anniversaries.isEmpty());
    model = BuildMonthModel(QDate(2024, 10, 2), settings);
    QCOMPARE(model.InfoText, u"2024-10-02 农历八月三十 国庆节 休"_qs);
}

void TestMonthModel::buildIsPure()
{
    // The same date gives the same model whatever was built in between.
    const TMonthModel before = BuildMonthModel(QDate(2022, 1, 31), Settings());
    BuildMonthModel(QDate(2023, 3, 22), Settings());
    BuildMonthModel(QDate(1850, 3, 15), Settings());
    QCOMPARE(Dump(BuildMonthModel(QDate(2022, 1, 31), Settings())), Dump(before));
}

void TestMonthModel::marks_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("mark");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("red"); // the day number in the day-off red

    QTest::newRow("National Day, a Tuesday")
        << QDate(2024, 10, 1) << int(TDayMark::DayOff) << u"国庆节"_qs << true;
    QTest::newRow("Sunday inside the holiday")
        << QDate(2024, 10, 6) << int(TDayMark::DayOff) << u"国庆节"_qs << true;
    QTest::newRow("Saturday worked")
        << QDate(2024, 10, 12) << int(TDayMark::WorkDay) << u"国庆节"_qs << false;
    QTest::newRow("plain weekend")
        << QDate(2024, 10, 13) << int(TDayMark::None) << QString() << true;
    QTest::newRow("Spring Festival's eve of 2025, a Tuesday")
        << QDate(2025, 1, 28) << int(TDayMark::DayOff) << u"春节"_qs << true;
    QTest::newRow("before the known years")
        << QDate(2003, 10, 1) << int(TDayMark::None) << QString() << false;
}

void TestMonthModel::marks()
{
    QFETCH(QDate, date);
    QFETCH(int, mark);
    QFETCH(QString, name);
    QFETCH(bool, red);

    const TMonthModel model = BuildMonthModel(date, Settings());
    const TcnDateInf &cell = model.Cell(model.SelectedEntry);
    QCOMPARE(int(cell.Mark), mark);
    QCOMPARE(cell.MarkName, name);
    QCOMPARE(cell.DayColor, red ? kRed : Settings().ColorDate);

    // The marks add to the cell and colour its number; the lower text stays that of the day,
    // and without them the number has its column's colour.
    TMonthSettings plain = Settings();
    plain.ShowWorkdayMarks = false;
    const TMonthModel without = BuildMonthModel(date, plain);
    const TcnDateInf &bare = without.Cell(without.SelectedEntry);
    QCOMPARE(int(bare.Mark), int(TDayMark::None));
    QCOMPARE(bare.MarkName, QString());
    QCOMPARE(bare.CnText, cell.CnText);
    QCOMPARE(bare.CnColor, cell.CnColor);
    const bool weekend = date.dayOfWeek() >= 6;
    QCOMPARE(bare.DayColor, weekend ? kRed : Settings().ColorDate);
    QVERIFY(model.InfoText.startsWith(without.InfoText));
}

void TestMonthModel::julianMonths_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("first"); // entry of the first day shown
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("selected"); // the selected cell's number and lower text

    QStringList october1582{"1", "2", "3", "4"};
    for (int d = 15; d <= 31; ++d)
        october1582 << QString::number(d);
    // The reform's month runs 1-4, then 15-31; its 1st was a Monday.
    QTest::newRow("October 1582") << QDate(1582, 10, 20) << 2 << october1582 << u"20 廿四"_qs;
    // The day shown as 1368-01-31 by a proleptic calendar is 洪武元年正月初四, 23 January.
    QStringList january;
    for (int d = 1; d <= 31; ++d)
        january << QString::number(d);
    QTest::newRow("1368 春节 week") << QDate(1368, 1, 31) << 7 << january << u"23 初四"_qs;
    // The Julian year 1 began two days before the first day a date can name here.
    QTest::newRow("year 1") << QDate(1, 1, 1) << 9 << january.mid(2) << u"3 二十"_qs;
}

void TestMonthModel::julianMonths()
{
    QFETCH(QDate, date);
    QFETCH(int, first);
    QFETCH(QStringList, numbers);
    QFETCH(QString, selected);

    const TMonthModel model = BuildMonthModel(date, Settings());
    QStringList shown;
    for (int t = 1; t <= kLastDayEntry; ++t)
        if (model.Cell(t).Used) shown << model.Cell(t).DayText;
    QCOMPARE(shown, numbers);
    QVERIFY(model.Cell(first).Used && !model.Cell(first - 1).Used);
    const TcnDateInf &cell = model.Cell(model.SelectedEntry);
    QCOMPARE(cell.Date, date);
    QCOMPARE(cell.DayText + u' ' + cell.CnText, selected);
    // Consecutive cells are consecutive days.
    for (int t = first; t < first + numbers.size() - 1; ++t)
        QCOMPARE(model.Cell(t).Date.addDays(1), model.Cell(t + 1).Date);
}

void TestMonthModel::holidayFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"holidays.txt"_qs);
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    const auto markOf = [](const QDate &date) {
        const TMonthModel model = BuildMonthModel(date, Settings());
        return int(model.Cell(model.SelectedEntry).Mark);
    };

    // No file: the compiled-in table, nothing to tell.
    THolidayFileResult result = LoadHolidayFile(path);
    QVERIFY(!result.Found);
    QCOMPARE(HolidayFileNotice(result), QString());
    QCOMPARE(markOf(QDate(2024, 10, 1)), int(TDayMark::DayOff));

    // The file's year replaces the compiled-in one; the bad line is told with its number.
    write("# 公司的安排\n2024-10-13\t休\t国庆节\n2024-10-14 休 国庆节\n");
    result = LoadHolidayFile(path);
    QVERIFY(result.Found && result.Readable);
    QCOMPARE(result.Errors, (QList<THolidayLineError>{{3, u"日期和“休/班”之间应为一个制表符"_qs}}));
    QCOMPARE(result.Years, QList<int>{2024});
    QCOMPARE(HolidayFileNotice(result), u"holidays.txt 第3行：日期和“休/班”之间应为一个制表符"_qs);
    QCOMPARE(markOf(QDate(2024, 10, 13)), int(TDayMark::DayOff));
    QCOMPARE(markOf(QDate(2024, 10, 1)), int(TDayMark::None));
    QCOMPARE(markOf(QDate(2025, 10, 1)), int(TDayMark::DayOff));

    // Many bad lines: one line for the notice, every line in its details.
    write("a\nb\n2024-13-01\t休\t国庆节\n2024-10-13\t休\t国庆节\ng\n");
    result = LoadHolidayFile(path);
    QCOMPARE(HolidayFileNotice(result),
             u"holidays.txt 第1行：日期和“休/班”之间应为一个制表符（共 4 行有误）"_qs);
    QCOMPARE(HolidayFileDetails(result), u"节假日文件 holidays.txt 中这些行有误：\n"
                                         "第1行：日期和“休/班”之间应为一个制表符\n"
                                         "第2行：日期和“休/班”之间应为一个制表符\n"
                                         "第3行：2024-13-01：没有13月\n"
                                         "第5行：日期和“休/班”之间应为一个制表符\n"
                                         "这些行已跳过，文件的其余各行照常使用。"_qs);

    // A file that cannot be read leaves the compiled-in table and says so.
    QFile::remove(path);
    QVERIFY(QDir(dir.path()).mkdir(u"holidays.txt"_qs));
    result = LoadHolidayFile(path);
    QVERIFY(result.Found);
    QVERIFY(!result.Readable);
    QVERIFY(HolidayFileNotice(result).contains(u"无法读取"_qs));
    QCOMPARE(markOf(QDate(2024, 10, 1)), int(TDayMark::DayOff));

    // Nor does a FIFO in its place hold up the start.
    QVERIFY(QDir(dir.path()).rmdir(u"holidays.txt"_qs));
    QVERIFY(makeFifo(path));
    {
        FifoWatchdog watchdog({path});
        result = LoadHolidayFile(path);
        QVERIFY(!watchdog.fired());
    }
    QVERIFY(result.Found && !result.Readable);
    QCOMPARE(markOf(QDate(2024, 10, 1)), int(TDayMark::DayOff));

    QVERIFY(!LoadHolidayFile(dir.filePath(u"none.txt"_qs)).Found);
}

// The notice goes when the file is fixed, also when an editor replaces the file, and the
// calendars read the fixed table.
void TestMonthModel::holidayFileWatched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"holidays.txt"_qs);
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("2031-10-01\t休\t国庆节\n2031-10-02 休 国庆节\n");
    THolidayFileWatcher watcher(path);
    QSignalSpy changed(&watcher, &THolidayFileWatcher::Changed);
    QVERIFY(watcher.Notice().contains(u"第2行"_qs));
    QVERIFY(watcher.Details().contains(u"第2行：日期和“休/班”之间应为一个制表符"_qs));

    write("2031-10-01\t休\t国庆节\n2031-10-02\t休\t国庆节\n");
    QTRY_VERIFY_WITH_TIMEOUT(watcher.Notice().isEmpty(), 5000);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(int(BuildMonthModel(QDate(2031, 10, 2), Settings()).Cell(5).Mark),
             int(TDayMark::DayOff));

    // Replaced by a rename, as editors save; then removed.
    const QString temporary = dir.filePath(u"holidays.txt.new"_qs);
    {
        QFile file(temporary);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("2031-10-01 休 国庆节\n");
    }
    QVERIFY(QFile::remove(path) && QFile::rename(temporary, path));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.Notice().contains(u"第1行"_qs), 5000);
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.Result().Found, 5000);
    QVERIFY(watcher.Notice().isEmpty());
    LoadHolidayFile({}); // the compiled-in table for the tests after this one
}

QTEST_GUILESS_MAIN(TestMonthModel)
#include "tst_monthmodel.moc"
