#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{

struct Run {
    int status = -1;
    QString out, err;
};

Run kqcal(const QStringList &args, const QString &program = QStringLiteral(KQCAL_PATH))
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TstKqcal : public QObject
{
    Q_OBJECT
private slots:
    void badArguments_data();
    void badArguments();
    void wrongValuesSayWhatIsWrong_data();
    void wrongValuesSayWhatIsWrong();
    void help();
    void month();
    void year();
    void currentMonth();
    void dump();
    void holidays();
    void julianDates_data();
    void julianDates();
    void userHolidayFile();
};

void TstKqcal::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("month 13") << QStringList{"2024", "13"};
    QTest::newRow("month 0") << QStringList{"2024", "0"};
    QTest::newRow("year 2101") << QStringList{"2101"};
    QTest::newRow("year 0") << QStringList{"0"};
    QTest::newRow("negative year") << QStringList{"-5"};
    QTest::newRow("text") << QStringList{"abc"};
    QTest::newRow("number with text") << QStringList{"2024x"};
    QTest::newRow("signed month") << QStringList{"2024", "+1"};
    QTest::newRow("three numbers") << QStringList{"2024", "1", "1"};
    QTest::newRow("dump without dates") << QStringList{"dump"};
    QTest::newRow("dump one date") << QStringList{"dump", "2024-01-01"};
    QTest::newRow("dump extra") << QStringList{"dump", "2024-01-01", "2024-01-02", "x"};
    QTest::newRow("dump 30 February") << QStringList{"dump", "2024-02-30", "2024-03-01"};
    QTest::newRow("dump 29 February 2100") << QStringList{"dump", "2100-02-29", "2100-03-01"};
    QTest::newRow("dump reversed") << QStringList{"dump", "2024-03-01", "2024-02-01"};
    QTest::newRow("dump 2101") << QStringList{"dump", "2100-12-31", "2101-01-01"};
    QTest::newRow("dump short date") << QStringList{"dump", "2024-1-1", "2024-01-02"};
    QTest::newRow("dump month 13") << QStringList{"dump", "2024-13-01", "2024-13-02"};
    QTest::newRow("holidays without year") << QStringList{"holidays"};
    QTest::newRow("holidays year 2101") << QStringList{"holidays", "2101"};
    QTest::newRow("holidays two years") << QStringList{"holidays", "2024", "2025"};
    QTest::newRow("holidays text") << QStringList{"holidays", "next"};
}

void TstKqcal::badArguments()
{
    QFETCH(QStringList, args);
    const Run run = kqcal(args);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(u"用法"_qs) || run.err.startsWith(u"kqcal: "_qs),
             qPrintable(run.err));
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.endsWith('\n'));
}

// A value in the right place but out of range is named with what is wrong with it.
void TstKqcal::wrongValuesSayWhatIsWrong_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("30 February") << QStringList{"dump", "2026-02-30", "2026-03-01"}
                                 << u"2026-02-30：2月没有30日"_qs;
    QTest::newRow("29 February 2100") << QStringList{"dump", "2024-01-01", "2100-02-29"}
                                      << u"2100-02-29：2100年不是闰年，2月没有29日"_qs;
    QTest::newRow("31 April") << QStringList{"dump", "2024-04-31", "2024-05-01"}
                              << u"2024-04-31：4月没有31日"_qs;
    QTest::newRow("month 13 in a date")
        << QStringList{"dump", "2024-13-01", "2024-13-02"} << u"2024-13-01：没有13月"_qs;
    QTest::newRow("short date") << QStringList{"dump", "2024-1-1", "2024-01-02"}
                                << u"2024-1-1：日期应写作 YYYY-MM-DD，如 2026-01-31"_qs;
    QTest::newRow("year beyond the range") << QStringList{"dump", "2100-12-31", "2101-01-01"}
                                           << u"2101-01-01：年份应在 1 到 2100 之间"_qs;
    QTest::newRow("reversed") << QStringList{"dump", "2024-03-01", "2024-02-01"}
                              << u"2024-03-01 晚于 2024-02-01：起始日期应不晚于结束日期"_qs;
    QTest::newRow("year 2101") << QStringList{"2101"} << u"2101：年份应在 1 到 2100 之间"_qs;
    QTest::newRow("month 13") << QStringList{"2024", "13"} << u"13：月份应在 1 到 12 之间"_qs;
    QTest::newRow("holidays 2101")
        << QStringList{"holidays", "2101"} << u"2101：年份应在 1 到 2100 之间"_qs;
    // Dates before the reform are Julian: the days it dropped do not exist, 1700 is Gregorian.
    QTest::newRow("dropped day of 1582")
        << QStringList{"dump", "1582-10-10", "1582-10-20"}
        << u"1582-10-10：1582年10月5日至14日在改历时略去，没有这一天"_qs;
    QTest::newRow("29 February 1700") << QStringList{"dump", "1700-02-29", "1700-03-01"}
                                      << u"1700-02-29：1700年不是闰年，2月没有29日"_qs;
}

void TstKqcal::wrongValuesSayWhatIsWrong()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    const Run run = kqcal(args);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, u"kqcal: "_qs + err + u'\n');
}

// Help asked for is the answer, not an error: on stdout, status 0, every form named.
void TstKqcal::help()
{
    for (const QString &option : {u"--help"_qs, u"-h"_qs}) {
        const Run run = kqcal({option});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        QVERIFY(run.out.startsWith(u"用法: kqcal"_qs));
        for (const QString &part : {u"dump"_qs, u"holidays"_qs, u"退出状态"_qs})
            QVERIFY2(run.out.contains(part), qPrintable(part));
    }
}

void TstKqcal::month()
{
    const Run run = kqcal({"2024", "2"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    const QStringList lines = run.out.split('\n');
    QCOMPARE(lines.value(0).trimmed(), u"2024年2月"_qs);
    QCOMPARE(lines.value(1), u"    日     一     二     三     四     五     六"_qs);
    // 1 February 2024 is a Thursday, the fifth column; the first Sunday is the 4th.
    QCOMPARE(lines.value(2), u"                                 1      2      3"_qs);
    QCOMPARE(lines.value(3), u"                              廿二   廿三   廿四"_qs);
    // The official arrangement follows the day number: 休 for a day off, 班 for a weekend worked.
    QCOMPARE(lines.value(4), u"   4班      5      6      7      8      9   10休"_qs);
    // Lunar festival over solar term over Gregorian festival over the lunar day.
    QCOMPARE(lines.value(5), u"  立春   廿六   廿七   廿八   廿九   除夕   春节"_qs);
    QCOMPARE(lines.value(7), u"  初二   初三   初四 情人节   初六   初七   初八"_qs);
    QCOMPARE(lines.value(12), u"癸卯年 兔年"_qs);
    QCOMPARE(lines.size(), 14); // trailing newline

    // A lunar month's first day shows the month name; an era year shows the era.
    const Run era = kqcal({"1904", "2"});
    QCOMPARE(era.status, 0);
    QVERIFY(era.out.contains(u"正月"_qs) || era.out.contains(u"春节"_qs));
    QVERIFY(era.out.trimmed().endsWith(u"光绪30年"_qs));
}

void TstKqcal::year()
{
    const Run run = kqcal({"2023"});
    QCOMPARE(run.status, 0);
    for (int m = 1; m <= 12; ++m)
        QVERIFY(run.out.contains(QStringLiteral("2023年%1月\n").arg(m)));
    QVERIFY(run.out.contains(u"闰二"_qs));
    // The marks of the arrangement in the year view too: 元旦 2023 began on Saturday 31 December.
    QVERIFY(run.out.contains(u"   1休    2休"_qs));
    QCOMPARE(kqcal({"1"}).status, 0);
    QCOMPARE(kqcal({"2100"}).status, 0);
}

void TstKqcal::currentMonth()
{
    const Run run = kqcal({});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains(u"日     一"_qs));
    QVERIFY(!run.out.contains('\x1b')); // no reverse video when not on a terminal
}

void TstKqcal::dump()
{
    const Run run = kqcal({"dump", "2024-02-09", "2024-02-10"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out,
             u"2024-02-09\t2023\t12\t0\t腊月\t三十\t\t\t除夕\t甲辰\t丙寅\t癸卯\t兔\t宝瓶\t\t\n"
             "2024-02-10\t2024\t1\t0\t正月\t初一\t\t\t春节\t甲辰\t丙寅\t甲辰\t龙\t宝瓶\t\t休\n"_qs);
    const Run leap = kqcal({"dump", "2023-03-22", "2023-03-22"});
    QCOMPARE(leap.out.split('\t').mid(1, 5),
             (QStringList{"2023", "2", "1", u"闰二"_qs, u"初一"_qs}));
    const Run era = kqcal({"dump", "1911-10-10", "1911-10-10"});
    QCOMPARE(era.out.split('\t').mid(1, 5),
             (QStringList{"1911", "8", "0", u"八月"_qs, u"十九"_qs}));
    QCOMPARE(era.out.split('\t').value(14), u"[清]逊帝 溥仪 宣统3年"_qs);
    QCOMPARE(era.out.split('\t').last(), u"\n"_qs);
    // Every day of the range, 16 fields each, across a year boundary.
    const Run span = kqcal({"dump", "2023-12-01", "2024-01-31"});
    const QStringList lines = span.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 62);
    for (const QString &line : lines)
        QCOMPARE(line.count('\t'), 15);
    QVERIFY(lines.first().startsWith("2023-12-01\t"));
    QVERIFY(lines.last().startsWith("2024-01-31\t"));
    QVERIFY(lines.at(24).contains(u"\t圣诞节\t"_qs));
    QVERIFY(lines.at(30).endsWith(u"\t休"_qs)); // 2023-12-31, New Year's Day's weekend
    QVERIFY(lines.at(32).endsWith(u"\t"_qs));
}

void TstKqcal::holidays()
{
    // One line per holiday: days off as runs, then the weekend days worked.
    const Run y2025 = kqcal({"holidays", "2025"});
    QCOMPARE(y2025.status, 0);
    QCOMPARE(y2025.err, QString());
    QCOMPARE(y2025.out, u"元旦\t01-01 休\t\n"
                        "春节\t01-28..02-04 休\t01-26 班, 02-08 班\n"
                        "清明节\t04-04..04-06 休\t\n"
                        "劳动节\t05-01..05-05 休\t04-27 班\n"
                        "端午节\t05-31..06-02 休\t\n"
                        "国庆节\t10-01..10-08 休\t09-28 班, 10-11 班\n"_qs);
    // A holiday that begins in the December before carries that year in its dates; the
    // Mid-Autumn Festival inside National Day's week is part of it.
    const QStringList y2012 = kqcal({"holidays", "2012"}).out.split('\n');
    QCOMPARE(y2012.first(), u"元旦\t01-01..01-03 休\t2011-12-31 班"_qs);
    QVERIFY(y2012.contains(u"国庆节\t09-30..10-07 休\t09-29 班"_qs));
    QVERIFY(!kqcal({"holidays", "2011"}).out.contains(u"2011-12-31"_qs));
    // In the order of the first days off: the Mid-Autumn Festival before National Day, whose
    // first working day comes earlier.
    QVERIFY(kqcal({"holidays", "2026"})
                .out.endsWith(u"中秋节\t09-25..09-27 休\t\n"
                              "国庆节\t10-01..10-07 休\t09-20 班, 10-10 班\n"_qs));
    // The day of remembrance of 2015 with its own working day.
    QVERIFY(kqcal({"holidays", "2015"})
                .out.contains(u"抗战胜利70周年纪念日\t09-03..09-05 休\t09-06 班\n"_qs));

    // A year without an arrangement is told apart from bad arguments.
    const Run none = kqcal({"holidays", "1990"});
    QCOMPARE(none.status, 1);
    QCOMPARE(none.out, QString());
    QCOMPARE(none.err, u"1990 年没有放假安排的资料\n"_qs);
}

void TstKqcal::julianDates_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines"); // lines of the output, each its start
    // The reform's month: the dropped days are left out, not shifted.
    QTest::newRow("October 1582") << QStringList{"1582", "10"}
                                  << QStringList{
                                         "", "",
                                         "            1      2      3      4     15     16"};
    // 洪武元年正月初四 is 1368-01-23 as historians write it.
    QTest::newRow("1368 春节 week") << QStringList{"dump", "1368-01-23", "1368-01-23"}
                                    << QStringList{u"1368-01-23\t1368\t1\t0\t正月\t初四\t"_qs};
    // A Julian leap day, and the days either side of the reform.
    QTest::newRow("29 February 1500")
        << QStringList{"dump", "1500-02-29", "1500-02-29"} << QStringList{"1500-02-29\t"};
    QTest::newRow("the reform") << QStringList{"dump", "1582-10-04", "1582-10-15"}
                                << QStringList{"1582-10-04\t", "1582-10-15\t", ""};
    // A modern festival from the year it was established, a western one by its Julian date.
    QTest::newRow("国庆节 1949") << QStringList{"dump", "1949-10-01", "1949-10-01"}
                                 << QStringList{"1949-10-01\t1949\t8\t0\t八月\t初十\t\t\t"};
    QTest::newRow("国庆节 1950") << QStringList{"dump", "1950-10-01", "1950-10-01"}
                                 << QStringList{
                                        u"1950-10-01\t1950\t8\t0\t八月\t二十\t\t国庆节\t"_qs};
    QTest::newRow("圣诞节 1500 Julian")
        << QStringList{"dump", "1500-12-25", "1500-12-25"}
        << QStringList{u"1500-12-25\t1500\t12\t0\t腊月\t初五\t\t圣诞节\t"_qs};
}

void TstKqcal::julianDates()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    const Run run = kqcal(args);
    QCOMPARE(run.status, 0);
    const QStringList out = run.out.split('\n');
    QVERIFY(out.size() >= lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(out[i].startsWith(lines[i]), qPrintable(out[i]));
}

// kqcal in a program folder of its own reads that folder's Data/holidays.txt, as the notebook
// does, and tells a bad line on stderr without failing.
void TstKqcal::userHolidayFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"kqcal"_qs);
    QVERIFY(QFile::copy(QStringLiteral(KQCAL_PATH), program));
    QVERIFY(QDir(dir.path()).mkdir(u"Data"_qs));
    QFile file(dir.filePath(u"Data/holidays.txt"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("2030-10-08\t休\t公司庆典\n2030-10-09 休 公司庆典\n");
    file.close();

    const Run list = kqcal({"holidays", "2030"}, program);
    QCOMPARE(list.status, 0);
    QCOMPARE(list.out, u"公司庆典\t10-08 休\t\n"_qs);
    QCOMPARE(list.err, u"kqcal: holidays.txt 第2行：日期和“休/班”之间应为一个制表符\n"_qs);
    const Run month = kqcal({"2030", "10"}, program);
    QCOMPARE(month.status, 0);
    QVERIFY2(month.out.contains(u" 8休 "_qs), qPrintable(month.out));

    // Fixed, the notice goes.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("2030-10-08\t休\t公司庆典\n");
    file.close();
    QCOMPARE(kqcal({"holidays", "2030"}, program).err, QString());
}

QTEST_APPLESS_MAIN(TstKqcal)
#include "tst_kqcal.moc"
