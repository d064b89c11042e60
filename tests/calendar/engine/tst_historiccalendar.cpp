#include "historiccalendar.h"
#include "lunarcalc.h"

#include <QTest>

namespace
{

LunarDate lunar(int y, int m, int d, bool leap = false)
{
    return LunarDate{y, m, d, leap};
}

CivilDate civil(int y, int m, int d)
{
    return CivilDate{y, m, d};
}

QString text(const CivilDate &c)
{
    return QStringLiteral("%1-%2-%3").arg(c.year).arg(c.month).arg(c.day);
}

} // namespace

Q_DECLARE_METATYPE(LunarDate)
Q_DECLARE_METATYPE(CivilDate)

class TstHistoricCalendar : public QObject
{
    Q_OBJECT
private slots:
    void tableForm();
    void renumberedYears_data();
    void renumberedYears();
    void historicDates_data();
    void historicDates();
    void invalidLunarDates_data();
    void invalidLunarDates();
    void roundTripOfEveryDay();
};

void TstHistoricCalendar::tableForm()
{
    using historic::Month;
    long long next = historic::MonthsOf(historic::FirstYear).front().first;
    for (int y = historic::FirstYear; y <= historic::LastYear; ++y) {
        const std::vector<Month> months = historic::MonthsOf(y);
        const QString where = QString::number(y);
        int leaps = 0;
        for (std::size_t i = 0; i < months.size(); ++i) {
            const Month &m = months[i];
            QVERIFY2(m.first == next, qPrintable(where + u" gap or overlap"_qs));
            // One 28-day month: where the reconstruction passes from the old calendar to the
            // one adopted in 237, lunar year 236's twelfth month ends early.
            const bool shortMonth = y == 236 && m.number == 12 && m.length == 28;
            QVERIFY2(m.length == 29 || m.length == 30 || shortMonth, qPrintable(where));
            QVERIFY2(m.number >= 1 && m.number <= 12, qPrintable(where));
            if (m.leap) {
                ++leaps;
                // A leap month follows the ordinary month of its number.
                QVERIFY2(i > 0 && months[i - 1].number == m.number && !months[i - 1].leap,
                         qPrintable(where));
                QCOMPARE(historic::LeapMonthOf(y), m.number);
                QCOMPARE(LeapMonthOf(y), m.number);
            } else if (i > 0) {
                QVERIFY2(m.number > months[i - 1].number, qPrintable(where));
            }
            next += m.length;
        }
        QVERIFY2(leaps <= 1, qPrintable(where));
        if (leaps == 0) QCOMPARE(historic::LeapMonthOf(y), 0);
        QVERIFY2(months.size() == 12u + leaps || y == 8 || y == 237, qPrintable(where));
    }
    // The last table year hands over to the computed calendar on its new year.
    QCOMPARE(next, static_cast<long long>(DayCount(1912, 2, 18)));
    QCOMPARE(*LunarDateOf(DayCount(1912, 2, 18)), lunar(1912, 1, 1));
    QVERIFY(historic::MonthsOf(historic::FirstYear - 1).empty());
    QVERIFY(historic::MonthsOf(historic::LastYear + 1).empty());
    QCOMPARE(historic::LeapMonthOf(historic::LastYear + 1), -1);
}

void TstHistoricCalendar::renumberedYears_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QList<int>>("numbers"); // negative for the leap month
    // 王莽 began 始建国元年 on the old twelfth month, so year 8 ends after the eleventh.
    QTest::newRow("8") << 8 << QList<int>{1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The old numbering came back after 更始 took the capital; the reconstruction repeats the
    // eleventh month.
    QTest::newRow("23") << 23 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -11, 12};
    // 《三国志·明帝纪》: 青龙五年三月 became 景初元年孟夏四月; there is no third month.
    QTest::newRow("237") << 237 << QList<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("239") << 239 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -11, 12};
    QTest::newRow("ordinary 1911") << 1911 << QList<int>{1, 2, 3, 4, 5, 6, -6, 7, 8, 9, 10, 11, 12};
}

void TstHistoricCalendar::renumberedYears()
{
    QFETCH(int, year);
    QFETCH(QList<int>, numbers);
    QList<int> got;
    for (const historic::Month &m : historic::MonthsOf(year))
        got.append(m.leap ? -m.number : m.number);
    QCOMPARE(got, numbers);
}

void TstHistoricCalendar::historicDates_data()
{
    QTest::addColumn<CivilDate>("date"); // Julian before 1582-10-15
    QTest::addColumn<LunarDate>("expected");
    // 武昌起义, 宣统三年八月十九.
    QTest::newRow("1911 武昌起义") << civil(1911, 10, 10) << lunar(1911, 8, 19);
    // 戊戌政变, 光绪二十四年八月初六 (《清德宗实录》).
    QTest::newRow("1898 戊戌政变") << civil(1898, 9, 21) << lunar(1898, 8, 6);
    // 黄海海战, 光绪二十年八月十八.
    QTest::newRow("1894 黄海海战") << civil(1894, 9, 17) << lunar(1894, 8, 18);
    // 孙中山 born 同治五年十月初六.
    QTest::newRow("1866 孙中山 born") << civil(1866, 11, 12) << lunar(1866, 10, 6);
    // 《南京条约》 signed 道光二十二年七月二十四.
    QTest::newRow("1842 南京条约") << civil(1842, 8, 29) << lunar(1842, 7, 24);
    // 康熙 died 康熙六十一年十一月十三 (《清圣祖实录》).
    QTest::newRow("1722 康熙 died") << civil(1722, 12, 20) << lunar(1722, 11, 13);
    // 崇祯 died 崇祯十七年三月十九 (《明史·庄烈帝纪》).
    QTest::newRow("1644 甲申之变") << civil(1644, 4, 25) << lunar(1644, 3, 19);
    // 朱元璋 enthroned 洪武元年正月初四 (《明太祖实录》); modern new moons put it in the twelfth
    // month of the year before.
    QTest::newRow("1368 洪武元年") << civil(1368, 1, 23) << lunar(1368, 1, 4);
    // 李渊 enthroned 武德元年五月甲子, the twentieth (《旧唐书·高祖纪》).
    QTest::newRow("618 武德元年") << civil(618, 6, 18) << lunar(618, 5, 20);
    // 《汉书·王莽传》: the twelfth month's first day 癸酉 became 始建国元年正月之朔.
    QTest::newRow("9 始建国元年") << civil(9, 1, 15) << lunar(9, 1, 1);
    // The first day of 景初元年孟夏四月, the renamed third month (《三国志·明帝纪》).
    QTest::newRow("237 景初元年四月") << civil(237, 4, 12) << lunar(237, 4, 1);
    // Leap months of the Qing calendar: 庚子年闰八月 (1900), 顺治十八年闰七月 (1661).
    QTest::newRow("1900 闰八月") << civil(1900, 9, 24) << lunar(1900, 8, 1, true);
    QTest::newRow("1900 day before 闰八月") << civil(1900, 9, 23) << lunar(1900, 8, 30);
    QTest::newRow("1661 end of 闰七月") << civil(1661, 9, 22) << lunar(1661, 7, 29, true);
    // 光绪二十二年正月初一 by the Qing calendar; the computed new moon falls a day later.
    QTest::newRow("1896 春节") << civil(1896, 2, 13) << lunar(1896, 1, 1);
    // Across the reform the lunar days run on.
    QTest::newRow("last Julian day") << civil(1582, 10, 4) << lunar(1582, 9, 18);
    QTest::newRow("first Gregorian day") << civil(1582, 10, 15) << lunar(1582, 9, 19);
    // The last table day and the computed calendar's first.
    QTest::newRow("1911-12-31") << civil(1911, 12, 31) << lunar(1911, 11, 12);
    QTest::newRow("1912-01-01") << civil(1912, 1, 1) << lunar(1911, 11, 13);
}

void TstHistoricCalendar::historicDates()
{
    QFETCH(CivilDate, date);
    QFETCH(LunarDate, expected);
    const long long n = DayCount(date.year, date.month, date.day);
    QCOMPARE(*LunarDateOf(n), expected);
    QCOMPARE(*LunarMonthDayOf(n), (LunarMonthDay{expected.month, expected.day, expected.leap}));
    QCOMPARE(LunarDayOf(n), expected.day);
    QCOMPARE(LunarMonthOf(n), expected.leap ? -expected.month : expected.month);
    QCOMPARE(*DayOfLunarDate(expected), n);
}

void TstHistoricCalendar::invalidLunarDates_data()
{
    QTest::addColumn<LunarDate>("date");
    QTest::newRow("no leap month in 1910") << lunar(1910, 6, 1, true);
    QTest::newRow("1911 leap is the sixth") << lunar(1911, 7, 1, true);
    QTest::newRow("day 30 of a 29-day month") << lunar(1911, 2, 30);
    QTest::newRow("day 29 of the 28-day month") << lunar(236, 12, 29);
    QTest::newRow("no third month in 237") << lunar(237, 3, 1);
    QTest::newRow("no twelfth month in 8") << lunar(8, 12, 1);
    QTest::newRow("day 0") << lunar(1900, 1, 0);
    QTest::newRow("month 13") << lunar(1900, 13, 1);
}

void TstHistoricCalendar::invalidLunarDates()
{
    QFETCH(LunarDate, date);
    QVERIFY(!DayOfLunarDate(date));
}

void TstHistoricCalendar::roundTripOfEveryDay()
{
    // Every civil day of 1 ... 2100 (the ten dropped dates of 1582 do not exist) has a lunar
    // date that leads back to it, and the lunar days run on without gap.
    CivilDate day = civil(1, 1, 1);
    LunarDate prev = *LunarDateOf(DayCount(1, 1, 1));
    const int last = DayCount(2100, 12, 31);
    for (int n = DayCount(1, 1, 1); n <= last; ++n) {
        day = *DateFromDayCount(n);
        const auto got = LunarDateOf(n);
        if (!got) QFAIL(qPrintable(text(day) + u" has no lunar date"_qs));
        const auto back = DayOfLunarDate(*got);
        if (!back || *back != n) QFAIL(qPrintable(text(day) + u" round trip fails"_qs));
        if (n > DayCount(1, 1, 1)) {
            const bool sameMonth = got->year == prev.year && got->month == prev.month &&
                                   got->leap == prev.leap && got->day == prev.day + 1;
            const bool newMonth =
                got->day == 1 && prev.day >= 28 &&
                !(got->year == prev.year && got->month == prev.month && got->leap == prev.leap);
            if (!sameMonth && !newMonth)
                QFAIL(qPrintable(text(day) + u" does not follow the day before"_qs));
        }
        prev = *got;
    }
}

QTEST_APPLESS_MAIN(TstHistoricCalendar)
#include "tst_historiccalendar.moc"
