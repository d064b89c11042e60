#include "daycaption.h"

#include <QDate>
#include <QTest>

class TestDayCaption : public QObject
{
    Q_OBJECT
private slots:
    void shortCaption_data();
    void shortCaption();
};

void TestDayCaption::shortCaption_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("lunar");
    // A civil festival with its day off, in a week across the year's end.
    QTest::newRow("元旦 2026") << 2026 << 1 << 1 << "周四 1月1日 十三 元旦节 休"
                               << "农历冬月十三";
    // The first day of a lunar month names the month.
    QTest::newRow("冬月初一") << 2026 << 12 << 9 << "周三 12月9日 冬月"
                              << "农历冬月初一";
    // A lunar festival wins over the civil calendar; 春节 2024 is a day off.
    QTest::newRow("春节 2024") << 2024 << 2 << 10 << "周六 2月10日 正月 春节 休"
                               << "农历正月初一";
    // A weekend day worked, and a solar term.
    QTest::newRow("班") << 2024 << 2 << 4 << "周日 2月4日 廿五 立春 班"
                        << "农历腊月廿五";
    // A leap month.
    QTest::newRow("闰六月") << 2025 << 7 << 25 << "周五 7月25日 闰六月"
                            << "农历闰六月初一";
    // Before the reform the day is shown under its Julian date: 洪武元年正月初四.
    QTest::newRow("1368, Julian") << 1368 << 1 << 31 << "周日 1月23日 初四"
                                  << "农历正月初四";
}

void TestDayCaption::shortCaption()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(QString, caption);
    QFETCH(QString, lunar);
    const DayCaption day = DayCaptionOf(daycount::DayOfJulianDay(QDate(y, m, d).toJulianDay()));
    QCOMPARE(QString::fromStdString(ShortCaptionText(day)), caption);
    QCOMPARE(QString::fromStdString(LunarCaptionText(day)), lunar);
}

QTEST_APPLESS_MAIN(TestDayCaption)
#include "tst_daycaption.moc"
