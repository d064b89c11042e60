// Every day of 1912 ... 2100 against the reference file written from the pinned package that
// the historic table also comes from (tools/make_historic_calendar.js --reference).

#include "lunarcalc.h"

#include <QFile>
#include <QMap>
#include <QTest>

namespace
{

struct Reference {
    QMap<long long, LunarDate> monthStarts; // day count of each month's first day, day 1
    QMap<int, QList<int>> termDays;         // civil year: day of the year of 小寒 ... 冬至
};

// Term names in the order of the civil year, as the reference lists them.
const char *const CivilOrderTerms[24] = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
    "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

// Reads the file named by KQ_REFERENCE_CALENDAR once, on the first call, and aborts the run with
// qFatal if it cannot be opened. A "Y" line holds the year, the day count of month 1's first day,
// one character per month and the leap month's number. A "T" line holds the year and 24 term days.
// Lines of any other shape or field count are skipped without notice.
const Reference &LoadReference()
{
    static const Reference reference = [] {
        Reference out;
        QFile file(QStringLiteral(KQ_REFERENCE_CALENDAR));
        if (!file.open(QIODevice::ReadOnly)) qFatal("reference file missing");
        while (!file.atEnd()) {
            const QList<QByteArray> f = file.readLine().trimmed().split(' ');
            if (f.value(0) == "Y" && f.size() == 5) {
                const int year = f[1].toInt();
                const int leap = f[4].toInt();
                long long first = f[2].toLongLong();
                int number = 0;
                bool leapNext = false;
                // Each character gives a month's length: '0' is 30 days and any other digit d is
                // 20 + d, so '9' is 29. With leap 4 the months come out as 1, 2, 3, 4, leap 4, 5
                // …, the leap month keeping the number before it. Leap 0 matches no month, so no
                // month is leap.
                for (const char c : f[3]) {
                    const bool isLeap = leapNext;
                    if (!isLeap) ++number;
                    leapNext = !isLeap && number == leap;
                    out.monthStarts.insert(first, LunarDate{year, number, 1, isLeap});
                    first += c == '0' ? 30 : 20 + (c - '0');
                }
                // Closes the year's last month. When the following year's line starts at this day
                // count, its insert replaces this value.
                out.monthStarts.insert(first, LunarDate{year + 1, 1, 1, false});
            } else if (f.value(0) == "T" && f.size() == 26) {
                QList<int> days;
                for (qsizetype i = 2; i < f.size(); ++i)
                    days << f[i].toInt();
                out.termDays.insert(f[1].toInt(), days);
            }
        }
        return out;
    }();
    return reference;
}

} // namespace

class TstReferenceCalendar : public QObject
{
    Q_OBJECT
private slots:
    void everyDay_data();
    void everyDay();
};

void TstReferenceCalendar::everyDay_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("1912-1949") << 1912 << 1949;
    QTest::newRow("1950-1999") << 1950 << 1999;
    QTest::newRow("2000-2049") << 2000 << 2049;
    QTest::newRow("2050-2100") << 2050 << 2100;
}

// The lunar date and the solar term of each day, so that a wrong new moon, leap month or term
// names the first day it shows on.
void TstReferenceCalendar::everyDay()
{
    QFETCH(int, from);
    QFETCH(int, to);
    const Reference &reference = LoadReference();
    QVERIFY(reference.termDays.contains(from) && reference.termDays.contains(to));
    for (int y = from; y <= to; ++y) {
        const QList<int> terms = reference.termDays.value(y);
        int doy = 0;
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= MonthLength(y, m); ++d) {
                ++doy;
                const QByteArray date = QByteArray::number(y) + '-' + QByteArray::number(m) + '-' +
                                        QByteArray::number(d);
                const long long n = DayCount(y, m, d);
                // upperBound finds the first month starting after day n, and stepping back gives
                // the month that holds n. If n lies 3 days after that start, the expected day is
                // 4.
                auto month = reference.monthStarts.upperBound(n);
                QVERIFY2(month != reference.monthStarts.begin(), date);
                --month;
                LunarDate expected = month.value();
                expected.day = static_cast<int>(n - month.key()) + 1;
                const auto actual = LunarDateOf(n);
                QVERIFY2(actual.has_value(), date);
                QVERIFY2(*actual == expected,
                         date + " lunar " + QByteArray::number(actual->year) + '/' +
                             QByteArray::number(actual->month) + (actual->leap ? "L/" : "/") +
                             QByteArray::number(actual->day) + ", reference " +
                             QByteArray::number(expected.year) + '/' +
                             QByteArray::number(expected.month) + (expected.leap ? "L/" : "/") +
                             QByteArray::number(expected.day));
                // doy counts 1 … 365 or 366 through the year, the same numbering as the
                // reference's term days. Its position in the list picks the name in
                // CivilOrderTerms, and a day with no term expects an empty string.
                const int term = terms.indexOf(doy);
                const std::string expectedTerm = term < 0 ? "" : CivilOrderTerms[term];
                QVERIFY2(SolarTermText(n) == expectedTerm,
                         date + " term " + QByteArray::fromStdString(SolarTermText(n)) +
                             ", reference " + QByteArray::fromStdString(expectedTerm));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TstReferenceCalendar)
#include "tst_referencecalendar.moc"
