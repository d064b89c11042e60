#include "anniversary.h"

#include <QTest>

namespace
{

AnniversaryDate Lunar(int month, int day, bool leap = false, LeapRule rule = LeapRule::Ordinary,
                      int since = 0)
{
    return AnniversaryDate{true, month, day, leap, rule, since};
}

AnniversaryDate Civil(int month, int day, int since = 0)
{
    return AnniversaryDate{false, month, day, false, LeapRule::Ordinary, since};
}

// "2020-06-02闰" for an occurrence in a leap month.
QStringList Texts(const std::vector<AnniversaryOccurrence> &occurrences)
{
    QStringList out;
    for (const AnniversaryOccurrence &o : occurrences)
        out << QDate::fromJulianDay(daycount::JulianDayOfDay(o.day)).toString(Qt::ISODate) +
                   (o.leap ? QStringLiteral("闰") : QString());
    return out;
}

} // namespace

Q_DECLARE_METATYPE(AnniversaryDate)
Q_DECLARE_METATYPE(AnniversaryKind)

class TestAnniversary : public QObject
{
    Q_OBJECT
private slots:
    void occurrences_data();
    void occurrences();
    void nextOccurrence_data();
    void nextOccurrence();
    void label_data();
    void label();
    void texts();
};

void TestAnniversary::occurrences_data()
{
    QTest::addColumn<AnniversaryDate>("date");
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("expected");

    // 1994-05-21 was 四月十一; 2020 has a 闰四月.
    const AnniversaryDate born = Lunar(4, 11, false, LeapRule::Ordinary, 1994);
    QTest::newRow("四月十一 in 2020") << born << 2020 << QStringList{"2020-05-03"};
    QTest::newRow("四月十一 in 2020, both") << Lunar(4, 11, false, LeapRule::Both, 1994) << 2020
                                            << QStringList{"2020-05-03", "2020-06-02闰"};
    QTest::newRow("四月十一 in 2020, skip")
        << Lunar(4, 11, false, LeapRule::Skip, 1994) << 2020 << QStringList{"2020-05-03"};
    QTest::newRow("the first year itself") << born << 1994 << QStringList{"1994-05-21"};
    QTest::newRow("before the first year") << born << 1993 << QStringList{};

    QTest::newRow("闰六月初一 in 2025") << Lunar(6, 1, true) << 2025 << QStringList{"2025-07-25闰"};
    QTest::newRow("闰六月初一 in 2025, both")
        << Lunar(6, 1, true, LeapRule::Both) << 2025 << QStringList{"2025-06-25", "2025-07-25闰"};
    // 2021 has no 闰四月.
    QTest::newRow("闰四月十一 in 2021, ordinary")
        << Lunar(4, 11, true) << 2021 << QStringList{"2021-05-22"};
    QTest::newRow("闰四月十一 in 2021, skip")
        << Lunar(4, 11, true, LeapRule::Skip) << 2021 << QStringList{};
    QTest::newRow("闰四月十一 in 2021, both")
        << Lunar(4, 11, true, LeapRule::Both) << 2021 << QStringList{"2021-05-22"};

    // The 腊月 of lunar 2024 has 29 days: its 除夕 is 腊月廿九.
    QTest::newRow("腊月三十 in 2025") << Lunar(12, 30) << 2025 << QStringList{"2025-01-28"};
    QTest::newRow("腊月三十 in 2024") << Lunar(12, 30) << 2024 << QStringList{"2024-02-09"};
    // Lunar 2021's 腊月 begins in January 2022, lunar 2022's in December.
    QTest::newRow("two in one civil year")
        << Lunar(12, 5) << 2022 << QStringList{"2022-01-07", "2022-12-27"};
    QTest::newRow("two in one civil year, the first before the first year")
        << Lunar(12, 5, false, LeapRule::Ordinary, 2022) << 2022 << QStringList{"2022-12-27"};

    QTest::newRow("29 February in a leap year")
        << Civil(2, 29) << 2024 << QStringList{"2024-02-29"};
    QTest::newRow("29 February in 2025") << Civil(2, 29) << 2025 << QStringList{"2025-02-28"};
    QTest::newRow("29 February in 2100") << Civil(2, 29) << 2100 << QStringList{"2100-02-28"};
    QTest::newRow("Gregorian before the first year") << Civil(5, 21, 2030) << 2025 << QStringList{};

    QTest::newRow("beyond the lunar table") << Lunar(4, 11) << 2200 << QStringList{};
    QTest::newRow("lunar 31st") << Lunar(4, 31) << 2025 << QStringList{};
    QTest::newRow("30 February") << Civil(2, 30) << 2024 << QStringList{};
    QTest::newRow("month 13") << Lunar(13, 1) << 2025 << QStringList{};
}

void TestAnniversary::occurrences()
{
    QFETCH(AnniversaryDate, date);
    QFETCH(int, year);
    QFETCH(QStringList, expected);
    const std::vector<AnniversaryOccurrence> found = OccurrencesInYear(date, year);
    QCOMPARE(Texts(found), expected);
    // Every lunar occurrence lies on the entry's month (or its leap month) in the engine.
    for (const AnniversaryOccurrence &o : found) {
        if (!date.lunar) continue;
        const auto lunar = LunarDateOf(o.day);
        QVERIFY(lunar);
        QCOMPARE(lunar->month, date.month);
        QCOMPARE(lunar->leap, o.leap);
        QCOMPARE(lunar->year, o.year);
    }
}

void TestAnniversary::nextOccurrence_data()
{
    QTest::addColumn<AnniversaryDate>("date");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("expected"); // within 15 years; invalid: none

    QTest::newRow("on the day itself") << Lunar(12, 30) << QDate(2025, 1, 28) << QDate(2025, 1, 28);
    QTest::newRow("the day after: next year's 除夕")
        << Lunar(12, 30) << QDate(2025, 1, 29) << QDate(2026, 2, 16);
    // After 2025 the next 闰六月 comes in 2036, then in 2055.
    QTest::newRow("skip waits for the next 闰六月")
        << Lunar(6, 1, true, LeapRule::Skip) << QDate(2025, 7, 26) << QDate(2036, 7, 23);
    QTest::newRow("skip, nothing within the range")
        << Lunar(6, 1, true, LeapRule::Skip) << QDate(2075, 1, 1) << QDate();
}

void TestAnniversary::nextOccurrence()
{
    QFETCH(AnniversaryDate, date);
    QFETCH(QDate, from);
    QFETCH(QDate, expected);
    const auto next = NextOccurrence(date, daycount::DayOfJulianDay(from.toJulianDay()), 15);
    QCOMPARE(next.has_value(), expected.isValid());
    if (next) QCOMPARE(QDate::fromJulianDay(daycount::JulianDayOfDay(next->day)), expected);
}

void TestAnniversary::label_data()
{
    QTest::addColumn<AnniversaryKind>("kind");
    QTest::addColumn<int>("since");
    QTest::addColumn<int>("year"); // the occurrence's year
    QTest::addColumn<QString>("label");

    QTest::newRow("虚岁") << AnniversaryKind::Birthday << 1994 << 2020 << "外婆生日（虚岁27）";
    QTest::newRow("round below sixty")
        << AnniversaryKind::Birthday << 1996 << 2025 << "外婆生日（三十岁）";
    QTest::newRow("ten") << AnniversaryKind::Birthday << 2016 << 2025 << "外婆生日（十岁）";
    QTest::newRow("八十大寿") << AnniversaryKind::Birthday << 1946 << 2025
                              << "外婆生日（八十大寿）";
    QTest::newRow("一百一十大寿") << AnniversaryKind::Birthday << 1916 << 2025
                                  << "外婆生日（一百一十大寿）";
    QTest::newRow("the birth itself") << AnniversaryKind::Birthday << 2025 << 2025 << "外婆生日";
    QTest::newRow("no first year") << AnniversaryKind::Birthday << 0 << 2025 << "外婆生日";
    QTest::newRow("memorial counts years")
        << AnniversaryKind::Memorial << 2013 << 2025 << "外婆生日（第12年）";
    QTest::newRow("anniversary counts years")
        << AnniversaryKind::Anniversary << 2024 << 2025 << "外婆生日（第1年）";
}

void TestAnniversary::label()
{
    QFETCH(AnniversaryKind, kind);
    QFETCH(int, since);
    QFETCH(int, year);
    QFETCH(QString, label);
    const AnniversaryDate date = Lunar(4, 11, false, LeapRule::Ordinary, since);
    const AnniversaryOccurrence occurrence{DayCount(year, 5, 1), year, false};
    QCOMPARE(QString::fromStdString(AnniversaryLabel("外婆生日", date, kind, occurrence)), label);
}

void TestAnniversary::texts()
{
    QCOMPARE(QString::fromStdString(AnniversaryDateText(Lunar(6, 1, true))), "闰六月初一");
    QCOMPARE(QString::fromStdString(AnniversaryDateText(Lunar(12, 30))), "腊月三十");
    QCOMPARE(QString::fromStdString(AnniversaryDateText(Civil(2, 29))), "2月29日");
    for (const AnniversaryKind kind : {AnniversaryKind::Birthday, AnniversaryKind::Memorial,
                                       AnniversaryKind::Anniversary, AnniversaryKind::Other})
        QCOMPARE(AnniversaryKindFromText(AnniversaryKindText(kind)), kind);
    QVERIFY(!AnniversaryKindFromText("寿辰"));
}

QTEST_APPLESS_MAIN(TestAnniversary)
#include "tst_anniversary.moc"
