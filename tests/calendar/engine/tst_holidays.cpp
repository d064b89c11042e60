// The holiday arrangement table: its form, well-known years day by day, user files over it,
// and the day information that carries it.

#include "chncalendaruse.h"
#include "holidays.h"

#include <QDate>
#include <QSet>
#include <QTest>

#include <limits>

namespace
{

QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QDate DateOf(const CivilDate &c)
{
    return QDate(c.year, c.month, c.day);
}

// "MM-DD" or "MM-DD..MM-DD" of the given year, every day of the span.
QList<QDate> Days(int year, const QString &span)
{
    const QStringList ends = span.split(u".."_qs);
    const QDate first =
        QDate::fromString(QString::number(year) + u'-' + ends.first(), u"yyyy-MM-dd"_qs);
    const QDate last =
        QDate::fromString(QString::number(year) + u'-' + ends.last(), u"yyyy-MM-dd"_qs);
    QList<QDate> days;
    for (QDate d = first; d <= last; d = d.addDays(1))
        days << d;
    return days;
}

// Restores the compiled-in table whatever a test made active.
struct ActiveGuard {
    ~ActiveGuard() { SetActiveHolidays(BuiltInHolidays()); }
};

const QSet<QString> kNames{u"元旦"_qs,   u"春节"_qs,   u"清明节"_qs, u"劳动节"_qs,
                           u"端午节"_qs, u"中秋节"_qs, u"国庆节"_qs, u"抗战胜利70周年纪念日"_qs};

} // namespace

class TstHolidays : public QObject
{
    Q_OBJECT
private slots:
    void tableForm();
    void knownYears_data();
    void knownYears();
    void parseLines_data();
    void parseLines();
    void replaceYears();
    void dayInformation();
};

void TstHolidays::tableForm()
{
    // The compiled-in text parses without a bad line (so no date is given twice).
    extern const char *const kHolidayArrangementText;
    std::vector<HolidayLineError> bad;
    const HolidayTable table = HolidayTable::Parse(kHolidayArrangementText, &bad);
    QVERIFY(bad.empty());

    const std::vector<ArrangedDay> days = table.Range({2003, 1, 1}, {2026, 12, 31});
    QSet<int> years;
    for (const ArrangedDay &day : days) {
        const QDate date = DateOf(day.date);
        years << date.year();
        QVERIFY2(kNames.contains(q(day.name)), qPrintable(date.toString(Qt::ISODate)));
        // A working day is always a weekend day given up.
        if (day.kind == DayArrangement::WorkDay)
            QVERIFY2(date.dayOfWeek() >= 6, qPrintable(date.toString(Qt::ISODate)));
        else
            QCOMPARE(day.kind, DayArrangement::DayOff);
    }
    for (int year = 2004; year <= 2026; ++year)
        QVERIFY2(years.contains(year), qPrintable(QString::number(year)));
    QCOMPARE(table.Years().front(), 2004);
    QCOMPARE(table.Years().back(), 2026);
}

void TstHolidays::knownYears_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("off");  // spans of days off
    QTest::addColumn<QStringList>("work"); // working days

    // 国办发明电〔2019〕16号 and the extension of 2020-01-26: the Spring Festival ran to
    // 2 February, so 1 February was no longer worked.
    QTest::newRow("2020") << 2020 << QStringList{"01-01",        "01-24..02-02", "04-04..04-06",
                                                 "05-01..05-05", "06-25..06-27", "10-01..10-08"}
                          << QStringList{"01-19", "04-26", "05-09", "06-28", "09-27", "10-10"};
    // 国办发明电〔2023〕7号; New Year's Day joins the weekend before it.
    QTest::newRow("2024") << 2024 << QStringList{"01-01",        "02-10..02-17", "04-04..04-06",
                                                 "05-01..05-05", "06-08..06-10", "09-15..09-17",
                                                 "10-01..10-07"}
                          << QStringList{"02-04", "02-18", "04-07", "04-28",
                                         "05-11", "09-14", "09-29", "10-12"};
    // The first year of the new rules: two more days, the Spring Festival's eve included.
    QTest::newRow("2025") << 2025 << QStringList{"01-01",        "01-28..02-04", "04-04..04-06",
                                                 "05-01..05-05", "05-31..06-02", "10-01..10-08"}
                          << QStringList{"01-26", "02-08", "04-27", "09-28", "10-11"};
    // The day of remembrance of 2015 and a National Day that starts on a Thursday.
    QTest::newRow("2015") << 2015 << QStringList{"01-01..01-03", "02-18..02-24", "04-05..04-06",
                                                 "05-01..05-03", "06-20..06-22", "09-03..09-05",
                                                 "09-27",        "10-01..10-07"}
                          << QStringList{"01-04", "02-15", "02-28", "09-06", "10-10"};
}

void TstHolidays::knownYears()
{
    QFETCH(int, year);
    QFETCH(QStringList, off);
    QFETCH(QStringList, work);

    QSet<QDate> offDays, workDays;
    for (const QString &span : off)
        for (const QDate &d : Days(year, span))
            offDays << d;
    for (const QString &day : work)
        workDays << Days(year, day).first();
    // Every day of the year, so that an extra day fails as well as a missing one.
    const HolidayTable &table = BuiltInHolidays();
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
        const ArrangedDay *day = table.Find(daycount::DayOfJulianDay(d.toJulianDay()));
        const DayArrangement expected = offDays.contains(d)    ? DayArrangement::DayOff
                                        : workDays.contains(d) ? DayArrangement::WorkDay
                                                               : DayArrangement::None;
        QVERIFY2((day ? day->kind : DayArrangement::None) == expected,
                 qPrintable(d.toString(Qt::ISODate)));
    }
}

void TstHolidays::parseLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("bad"); // line number: what is wrong
    QTest::addColumn<int>("days");

    QTest::newRow("comments, blanks, CR LF, byte order mark")
        << QByteArray("\xEF\xBB\xBF# 自己的安排\r\n\r\n2030-10-01\t休\t国庆节\r\n"
                      "  # indented comment\n2030-09-29\t班\t国庆节")
        << QStringList{} << 2;
    QTest::newRow("each fault once")
        << QByteArray("2030-10-01\t休\t国庆节\n"
                      "2030-10-02 休 国庆节\n"      // 2: spaces, not tabs
                      "2030-02-30\t休\t春节\n"      // 3: no such day
                      "2030-10-03\t放\t国庆节\n"    // 4: neither 休 nor 班
                      "2030-10-04\t休\t\n"          // 5: no name
                      "2030-10-01\t班\t国庆节\n"    // 6: the date again
                      "2030-1-05\t休\t国庆节\n"     // 7: short month
                      "2030-10-06\t休\t国庆节\tx\n" // 8: a fourth field
                      "2030-10-07\t休\t国庆节\n"
                      "2030-13-01\t休\t国庆节\n" // 10: no such month
                      "2030-10-08\t休 国庆节\n") // 11: a space for the second tab
        << QStringList{u"2：日期和“休/班”之间应为一个制表符"_qs,
                       u"3：2030-02-30：2月没有30日"_qs,
                       u"4：日期之后应为“休”或“班”"_qs,
                       u"5：缺少节日名称"_qs,
                       u"6：日期与第1行重复"_qs,
                       u"7：日期应写成 YYYY-MM-DD"_qs,
                       u"8：节日名称之后不应再有制表符"_qs,
                       u"10：2030-13-01：没有13月"_qs,
                       u"11：“休/班”和节日名称之间应为一个制表符"_qs}
        << 2;
    QTest::newRow("only faults, blank-looking line skipped")
        << QByteArray("x\n\t \t\n2030-10-01\t\t国庆节\n")
        << QStringList{u"1：日期和“休/班”之间应为一个制表符"_qs, u"3：日期之后应为“休”或“班”"_qs}
        << 0;
}

void TstHolidays::parseLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, bad);
    QFETCH(int, days);

    std::vector<HolidayLineError> errors;
    const HolidayTable table =
        HolidayTable::Parse(std::string_view(text.constData(), text.size()), &errors);
    QStringList told;
    for (const HolidayLineError &e : errors)
        told << QString::number(e.line) + u'：' + q(e.reason);
    QCOMPARE(told, bad);
    QCOMPARE(static_cast<int>(table.Range({1, 1, 1}, {9999, 12, 31}).size()), days);
    if (days > 0) {
        // The first line of a date stands.
        const ArrangedDay *first = table.Find(daycount::GregorianDays(2030, 10, 1));
        QVERIFY(first);
        QCOMPARE(first->kind, DayArrangement::DayOff);
        QCOMPARE(q(first->name), u"国庆节"_qs);
    }
}

void TstHolidays::replaceYears()
{
    // A user's year replaces that year whole; other years stay, new years are added.
    HolidayTable table = BuiltInHolidays();
    table.ReplaceYears(HolidayTable::Parse("2025-10-09\t休\t国庆节\n2040-01-01\t休\t元旦\n"));
    QCOMPARE(table.Range({2025, 1, 1}, {2025, 12, 31}).size(), std::size_t(1));
    QVERIFY(table.Find(daycount::GregorianDays(2025, 10, 9)));
    QVERIFY(!table.Find(daycount::GregorianDays(2025, 10, 1)));
    QVERIFY(table.Find(daycount::GregorianDays(2024, 10, 1)));
    QVERIFY(table.Find(daycount::GregorianDays(2040, 1, 1)));
    // Days beyond the file's years 1 ... 9999 have no arrangement.
    QVERIFY(!table.Find(std::numeric_limits<long long>::max()));
    QVERIFY(!table.Find(std::numeric_limits<long long>::min()));
    // An empty file changes nothing.
    HolidayTable same = BuiltInHolidays();
    same.ReplaceYears(HolidayTable::Parse("# nothing\n"));
    QCOMPARE(same.Years(), BuiltInHolidays().Years());
}

void TstHolidays::dayInformation()
{
    ActiveGuard guard;
    const auto fill = [](int y, int m, int d) {
        TChnCal cal;
        FillDayInfo(cal, daycount::GregorianDays(y, m, d));
        return q(cal.DayMark) + u'/' + q(cal.DayMarkName);
    };
    QCOMPARE(fill(2024, 10, 1), u"休/国庆节"_qs);
    QCOMPARE(fill(2024, 10, 12), u"班/国庆节"_qs);
    QCOMPARE(fill(2024, 10, 13), u"/"_qs);
    QCOMPARE(fill(2003, 10, 1), u"/"_qs); // before the known years
    QCOMPARE(fill(2090, 10, 1), u"/"_qs); // after them

    // A reused object loses the mark of the day before.
    TChnCal cal;
    FillDayInfo(cal, daycount::GregorianDays(2024, 10, 1));
    FillDayInfo(cal, daycount::GregorianDays(2024, 10, 13));
    QCOMPARE(q(cal.DayMark), QString());
    QCOMPARE(q(cal.DayMarkName), QString());

    // The active table is what the day information reads.
    HolidayTable user = BuiltInHolidays();
    user.ReplaceYears(HolidayTable::Parse("2024-10-13\t班\t国庆节\n"));
    SetActiveHolidays(user);
    QCOMPARE(fill(2024, 10, 13), u"班/国庆节"_qs);
    QCOMPARE(fill(2024, 10, 1), u"/"_qs);
}

QTEST_APPLESS_MAIN(TstHolidays)
#include "tst_holidays.moc"
