// The parts of the sync that need no server: the three-way merge of a note's lines and the
// iCalendar form of a day.

#include "journalcodec.h"
#include "syncengine.h"
#include "textmerge.h"

#include <QTest>

#include <ctime>

// Each test that has a matching _data slot is table-driven: QtTest calls the _data slot to build
// named rows, then runs the test once per row, and QFETCH reads that row's columns.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a base, a local and a remote text, plus the merged text and the clean flag
    // that merge must report. In the conflict rows, the expected text is the local text, then a
    // line holding the marker passed to merge, then the remote side's lines.
    void merge_data();
    void merge();
    void summary_data();
    void summary();
    void codecRoundTrip();
    void richTextOnlyWithItsText();
    void foreignDates_data();
    void foreignDates();
};

void TestJournal::merge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("clean");
    QTest::newRow("only here") << "a\nb"
                               << "a\nb\nc"
                               << "a\nb"
                               << "a\nb\nc" << true;
    QTest::newRow("only there") << "a\nb"
                                << "a\nb"
                                << "x\na\nb"
                                << "x\na\nb" << true;
    QTest::newRow("apart") << "1\n2\n3\n4\n5"
                           << "1改\n2\n3\n4\n5"
                           << "1\n2\n3\n4\n5改"
                           << "1改\n2\n3\n4\n5改" << true;
    QTest::newRow("delete and edit apart") << "1\n2\n3\n4"
                                           << "1\n3\n4"
                                           << "1\n2\n3\n4改"
                                           << "1\n3\n4改" << true;
    QTest::newRow("same line") << "1\n2\n3"
                               << "1\n2甲\n3"
                               << "1\n2乙\n3"
                               << "1\n2甲\n3\nM\n2乙" << false;
    QTest::newRow("both append") << "1"
                                 << "1\n甲"
                                 << "1\n乙"
                                 << "1\n甲\nM\n乙" << false;
    // With an empty base every line on both sides is new. The expected text carries no blank line
    // from either side: local's single line, the marker, then remote's two non-blank lines.
    QTest::newRow("both new, blank lines of theirs dropped") << ""
                                                             << "本机\n\n"
                                                             << "另一台\n\n第二行"
                                                             << "本机\nM\n另一台\n第二行" << false;
    // Both sides emptied the note. This is agreement, not a conflict, so the result is empty and
    // clean.
    QTest::newRow("both deleted all") << "1\n2"
                                      << ""
                                      << ""
                                      << "" << true;
}

void TestJournal::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QString, expected);
    QFETCH(bool, clean);
    // "M" is the marker text that merge writes between the two sides of a conflict, as the
    // conflict rows show.
    const TextMerge::Result r = TextMerge::merge(base, local, remote, QStringLiteral("M"));
    QCOMPARE(r.text, expected);
    // The loop below checks only lines that are absent from base. An empty base splits into one
    // empty line, so blank lines are exempt, and that is how the "both new" row may drop them.
    QCOMPARE(r.clean, clean);
    // Nothing of either side is lost.
    for (const QString &line : local.split(u'\n') + remote.split(u'\n'))
        if (!base.split(u'\n').contains(line)) QVERIFY(r.text.split(u'\n').contains(line));
}

// Rows: the day key, the note text, and the summary that summaryOf should derive from them.
void TestJournal::summary_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Leading blank and whitespace-only lines are skipped, and the chosen line is trimmed.
    QTest::newRow("first non-blank line") << "20261209"
                                          << "\n  \n  开会  \n买菜"
                                          << "开会";
    // 20261212 is the Saturday, so its summary gets the weekend prefix. The next row shows that
    // the prefix stands alone when the text is empty.
    QTest::newRow("weekend box") << "20261212"
                                 << "爬山"
                                 << "周六/日 爬山";
    QTest::newRow("empty weekend box") << "20261212"
                                       << ""
                                       << "周六/日";
    QTest::newRow("60 characters") << "20261209" << QString(70, u'长') << QString(60, u'长');
    // An emoji across the cut is dropped whole, never halved.
    QTest::newRow("emoji at the cut")
        << "20261209" << QString(59, u'a') + QStringLiteral("😀b") << QString(59, u'a');
}

void TestJournal::summary()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(JournalCodec::summaryOf(key, text), expected);
}

void TestJournal::codecRoundTrip()
{
    // The text mixes the characters that iCalendar TEXT escapes (comma, semicolon, backslash,
    // newline) with a non-BMP emoji and a 200-character run that forces line folding.
    const QString text = QStringLiteral("a, b; c\\ d\n汉字 😀\n") + QString(200, u'长');
    const QByteArray rtf = "{\\rtf1 {\\b x}}";
    const QDateTime now(QDate(2026, 12, 9), QTime(14, 32), Qt::UTC);
    const QByteArray ics = JournalCodec::encode({QStringLiteral("20261212"), text, rtf, now}, now);
    QVERIFY(ics.contains("UID:kqnotebook-20261212\r\n"));
    QVERIFY(ics.contains("DTSTART;VALUE=DATE:20261212\r\n"));
    QVERIFY(ics.contains("LAST-MODIFIED:20261209T143200Z\r\n"));
    // Splitting on '\n' leaves the '\r' on each line, so 76 bytes means at most 75 octets of
    // content. That is the iCalendar fold limit.
    for (const QByteArray &line : ics.split('\n'))
        QVERIFY2(line.size() <= 76, line.constData());
    const JournalCodec::Parsed parsed = JournalCodec::decode(ics);
    QVERIFY(parsed.ok && parsed.onlyJournals);
    QCOMPARE(parsed.journals.size(), 1);
    const JournalCodec::Entry &e = parsed.journals.first();
    QCOMPARE(e.uid, QStringLiteral("kqnotebook-20261212"));
    QCOMPARE(e.date, QDate(2026, 12, 12));
    QCOMPARE(e.text, text);
    // The summary is the weekend prefix plus the first line, read back unescaped.
    QCOMPARE(e.summary, QStringLiteral("周六/日 a, b; c\\ d"));
    QCOMPARE(e.rtf, rtf);
    QCOMPARE(e.modified, now);
    QCOMPARE(JournalCodec::keyOfName(QStringLiteral("kqnotebook-20261212.ics")),
             std::optional<QString>(QStringLiteral("20261212")));
    // Month 13 makes the date invalid, so no key is returned, even though the name has the right
    // form.
    QCOMPARE(JournalCodec::keyOfName(QStringLiteral("kqnotebook-20261332.ics")), std::nullopt);
}

void TestJournal::richTextOnlyWithItsText()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray ics = JournalCodec::encode(
        {QStringLiteral("20261209"), QStringLiteral("原文"), "{\\rtf1 原文}", now}, now);
    const JournalCodec::Entry kept = JournalCodec::decode(ics).journals.first();
    QCOMPARE(kept.rtf, QByteArray("{\\rtf1 原文}"));
    // Another client changed the text and left the rich text of the old one behind.
    ics.replace("DESCRIPTION:原文", "DESCRIPTION:手机改的");
    const JournalCodec::Entry changed = JournalCodec::decode(ics).journals.first();
    QCOMPARE(changed.text, QStringLiteral("手机改的"));
    // rtfSent shows that the file did carry rich text. It is dropped because the DESCRIPTION no
    // longer matches the text it was stored with.
    QVERIFY(changed.rtfSent);
    QVERIFY(changed.rtf.isEmpty());
}

// Rows: the zone the process runs in, the DTSTART line a foreign client wrote, and the day key the
// entry should land on.
void TestJournal::foreignDates_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addColumn<QString>("key");
    // Sunday 13 December: Saturday's box.
    QTest::newRow("date, Auckland") << QByteArray("Pacific/Auckland")
                                    << QByteArray("DTSTART;VALUE=DATE:20261213") << "20261212";
    QTest::newRow("date, Los Angeles") << QByteArray("America/Los_Angeles")
                                       << QByteArray("DTSTART;VALUE=DATE:20261213") << "20261212";
    // A floating time has no zone, so its own calendar date is used, whatever the local zone.
    QTest::newRow("floating time")
        << QByteArray("America/Los_Angeles") << QByteArray("DTSTART:20261209T233000") << "20261209";
    // A moment in UTC is the day it is here.
    QTest::newRow("UTC, Auckland")
        << QByteArray("Pacific/Auckland") << QByteArray("DTSTART:20261209T233000Z") << "20261210";
    // 23:30 UTC on the 9th is 15:30 on the 9th in Los Angeles (UTC−8). In Auckland in December
    // (UTC+13) it is 12:30 on the 10th, which is why the row above expects 20261210.
    QTest::newRow("UTC, Los Angeles") << QByteArray("America/Los_Angeles")
                                      << QByteArray("DTSTART:20261209T233000Z") << "20261209";
}

void TestJournal::foreignDates()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, dtstart);
    QFETCH(QString, key);
    // TZ is changed for the process and tzset makes the C library re-read it. The previous value
    // is restored before the QCOMPARE, because a failing compare returns from the function early.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VJOURNAL\r\n"
                           "UID:abc\r\nDTSTAMP:20261201T000000Z\r\n" +
                           dtstart + "\r\nDESCRIPTION:手机\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n";
    const JournalCodec::Parsed parsed = JournalCodec::decode(ics);
    // An entry that fails to decode yields an empty key, which fails the comparison instead of
    // calling first() on an empty list.
    const QString got = parsed.journals.isEmpty()
                            ? QString()
                            : JournalCodec::keyOfDate(parsed.journals.first().date);
    qputenv("TZ", saved);
    tzset();
    QCOMPARE(got, key);
}

// Runs the tests without constructing any application object.
QTEST_APPLESS_MAIN(TestJournal)
#include "tst_journal.moc"
