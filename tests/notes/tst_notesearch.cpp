/*
 * Tests TNoteSearch on notes in NotesFixture databases: splitting queries into words, case-folded
 * matching across Chinese, accented Latin and characters outside the first plane, snippets cut
 * around the match, findLines' UTF-8 line output, and marksBetween's calendar days. Many cases run
 * both on a fixture with the current schema, where find may use the index, and on a version 0
 * fixture that find must scan, and they expect the same hits from both. Randomized tests with
 * fixed seeds compare find with TNoteSearch::match and makeHit applied to the texts in UTF-16, and
 * indexed fixtures with scanned ones.
 */
#include "notesearch.h"
#include "notesfixture.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace
{

// Notes of a few weeks around 2026-12-13 (a Sunday). Keys are Saturday's for the weekend.
void fillNotes(NotesFixture &f)
{
    f.addNote(QStringLiteral("20261209"),
              QStringLiteral("第一行\r\n下午三点开会讨论 Weekly Report"));
    f.addNote(QStringLiteral("20261212"), QStringLiteral("周末\tweekly run, ÉCOLE"));
    f.addNote(QStringLiteral("20261205"), QStringLiteral("购物清单：牛奶、面包"));
    f.addNote(QStringLiteral("20261130"), QStringLiteral("report draft\r\nmeeting notes"));
    // An empty note, which no query may find.
    f.addNote(QStringLiteral("20261201"), QString());
    // Two rows of one key, made by another tool: only the first is the note.
    f.addNote(QStringLiteral("20261202"), QStringLiteral("first row text"));
    f.addNote(QStringLiteral("20261202"), QStringLiteral("second row 牛奶 report"));
    // A key that is no date but holds 牛奶 and report: it must never be found.
    f.addNote(QStringLiteral("2026120x"), QStringLiteral("a key that is no date: 牛奶 report"));
    // The % and _ in the text serve the rows that check these are matched literally.
    f.addNote(QStringLiteral("20261120"), QStringLiteral("progress 50% done_now"));
    f.addNote(QStringLiteral("20261121"), QStringLiteral("He said \"hello\" twice"));
    // Letters that fold to ASCII ones (the Kelvin sign, the long s), a capital outside the
    // first plane, and a NUL that another program wrote.
    f.addNote(QStringLiteral("20261114"),
              QStringLiteral("\u212Aelvin ſun \U00010400x ") + QChar(0) + QStringLiteral("后面"));
}

// MMdd of each hit in result order, the form the matching_data rows give.
QStringList datesOf(const TNoteSearch::Result &result)
{
    QStringList dates;
    for (const TNoteSearch::Hit &hit : result.hits)
        dates.append(hit.date.toString(QStringLiteral("MMdd")));
    return dates;
}

// The lines of the command line as they were made from find()'s hits: the day, a tab, the
// snippet in UTF-8 with tabs and line ends as blanks.
QByteArray linesOf(const TNoteSearch::Result &result)
{
    QByteArray lines;
    for (const TNoteSearch::Hit &hit : result.hits) {
        QByteArray snippet = hit.snippet.toUtf8();
        // Replacing single bytes is exact because these ASCII bytes never occur inside a
        // multi-byte UTF-8 character.
        for (char &c : snippet)
            if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        // One line per hit: yyyy-MM-dd, a tab, the blanked snippet and a newline; findLines' text
        // must equal this byte for byte.
        lines += hit.date.toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + '\t' + snippet + '\n';
    }
    return lines;
}

} // namespace

class TstNoteSearch : public QObject
{
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void snippet_data();
    void snippet();
    void foreignBytes();
    void agreesWithMatchingText();
    void indexAgreesWithScan();
    void linesAgreeWithHits();
    void asciiLetterFindsItsForeignCase_data();
    void asciiLetterFindsItsForeignCase();
    void marksBetween_data();
    void marksBetween();
};

void TstNoteSearch::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("dates"); // newest first, MMdd of 2026

    // Local helper so each row is one call with its name, query and expected days.
    const auto row = [](const char *name, const QString &query, const QStringList &dates) {
        QTest::newRow(name) << query << dates;
    };
    row("one Chinese character", QStringLiteral("会"), {QStringLiteral("1209")});
    row("two Chinese characters, first row of a key only", QStringLiteral("牛奶"),
        {QStringLiteral("1205")});
    row("three Chinese characters", QStringLiteral("开会讨"), {QStringLiteral("1209")});
    // Both 1212 (weekly) and 1209 (Weekly) are found, newest first.
    row("Latin, other case", QStringLiteral("WEEKLY"),
        {QStringLiteral("1212"), QStringLiteral("1209")});
    row("Latin, accented capital", QStringLiteral("école"), {QStringLiteral("1212")});
    row("two accented letters", QStringLiteral("éC"), {QStringLiteral("1212")});
    // RE occurs in Report (1209), report (1130) and progress (1120); report in 1202's second row
    // does not count, as that row is not the note.
    row("two Latin letters", QStringLiteral("RE"),
        {QStringLiteral("1209"), QStringLiteral("1130"), QStringLiteral("1120")});
    row("several words must all occur", QStringLiteral("report 开会"), {QStringLiteral("1209")});
    row("short and long words together", QStringLiteral("会 report"), {QStringLiteral("1209")});
    row("words on different lines", QStringLiteral("第一行 weekly"), {QStringLiteral("1209")});
    row("ideographic space separates words", QStringLiteral("开会　report"),
        {QStringLiteral("1209")});
    // 行 ends the first line and 下午 begins the second, so the CRLF between them breaks the word.
    row("a word broken by a line end does not match", QStringLiteral("行下午"), {});
    row("two words across a line end", QStringLiteral("draft meeting"), {QStringLiteral("1130")});
    row("no match", QStringLiteral("不存在的词"), {});
    row("one word of several missing", QStringLiteral("report 不存在"), {});
    // Only 1120 holds a %; taken as a LIKE wildcard, % would match every note.
    row("percent is no wildcard", QStringLiteral("%"), {QStringLiteral("1120")});
    // e_n occurs only in done_now; taken as a wildcard, _ would match any character between e and
    // n.
    row("underscore is no wildcard", QStringLiteral("e_n"), {QStringLiteral("1120")});
    row("quotes in a word", QStringLiteral("\"hello\""), {QStringLiteral("1121")});
    // NOT is found inside "notes" of 1130.
    row("a query keyword is text", QStringLiteral("NOT"), {QStringLiteral("1130")});
    row("blank query", QStringLiteral("  \t "), {});
    row("Kelvin sign found by k", QStringLiteral("KELVIN"), {QStringLiteral("1114")});
    row("long s found by s", QStringLiteral("Sun"), {QStringLiteral("1114")});
    // U+10428 is the small letter of the U+10400 in the note, and X matches the x after it.
    row("capital outside the first plane, by its small letter", QStringLiteral("\U00010428X"),
        {QStringLiteral("1114")});
    // The NUL in 1114's note does not end the text for the search.
    row("text after a NUL", QStringLiteral("后面"), {QStringLiteral("1114")});
}

void TstNoteSearch::matching()
{
    QFETCH(QString, query);
    QFETCH(QStringList, dates);
    // The same notes with the index and in a database of the previous version (scan).
    for (const int version : {TNotesSchema::currentVersion(), 0}) {
        NotesFixture f(version);
        fillNotes(f);
        const TNoteSearch::Result result = TNoteSearch(f.notes()).find(query);
        QVERIFY2(result.ok, qPrintable(result.error.detail));
        QCOMPARE(datesOf(result), dates);
        // usedIndex is expected only with the index and a word of at least three code points: "会
        // report" uses it through report, "RE" does not, and "\U00010428X" counts two code points
        // although it is three UTF-16 units.
        const QStringList words = TNoteSearch::words(query);
        const bool longWord = std::any_of(words.cbegin(), words.cend(),
                                          [](const QString &w) { return w.toUcs4().size() >= 3; });
        QCOMPARE(result.usedIndex, version > 0 && longWord);
    }
}

void TstNoteSearch::snippet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("highlighted");

    QTest::newRow("whole short line") << QStringLiteral("开会讨论") << QStringLiteral("讨论")
                                      << QStringLiteral("开会讨论") << QStringLiteral("讨论");
    QTest::newRow("the line of the match")
        << QStringLiteral("第一行\r\n第二行 Report\r\n第三行") << QStringLiteral("report")
        << QStringLiteral("第二行 Report") << QStringLiteral("Report");
    QTest::newRow("earliest of several words")
        << QStringLiteral("alpha beta gamma") << QStringLiteral("gamma beta")
        << QStringLiteral("alpha beta gamma") << QStringLiteral("beta");
    QTest::newRow("tab shown as a blank") << QStringLiteral("a\tb\tc") << QStringLiteral("b")
                                          << QStringLiteral("a b c") << QStringLiteral("b");
    const QString longLine = QString(100, u'甲') + QStringLiteral("目标") + QString(100, u'乙');
    // A 202-character line: the snippet keeps 20 characters before the match and 58 after, with …
    // at each cut, 80 characters of text in all.
    QTest::newRow("long line cut on both sides")
        << longLine << QStringLiteral("目标")
        << QStringLiteral("…") + QString(20, u'甲') + QStringLiteral("目标") + QString(58, u'乙') +
               QStringLiteral("…")
        << QStringLiteral("目标");
    // Nothing follows the match, so the window keeps 79 characters before it: 79 plus 尾 is 80.
    QTest::newRow("match near the end of a long line")
        << QString(100, u'甲') + QStringLiteral("尾") << QStringLiteral("尾")
        << QStringLiteral("…") + QString(79, u'甲') + QStringLiteral("尾") << QStringLiteral("尾");
    // 目标 plus 78 characters after it is 80, with no … in front.
    QTest::newRow("match at the start of a long line")
        << QStringLiteral("目标") + QString(100, u'乙') << QStringLiteral("目标")
        << QStringLiteral("目标") + QString(78, u'乙') + QStringLiteral("…")
        << QStringLiteral("目标");
    // Only the line holding the match is shown, without its CRLF.
    QTest::newRow("match at the start of a line")
        << QStringLiteral("第一行\r\n目标在行首\r\n") << QStringLiteral("目标")
        << QStringLiteral("目标在行首") << QStringLiteral("目标");
    // The first line holding the match is shown; the last line's 目标 is not.
    QTest::newRow("match at the end of a line and of the note")
        << QStringLiteral("行尾是目标\n末行目标") << QStringLiteral("目标")
        << QStringLiteral("行尾是目标") << QStringLiteral("目标");
    QTest::newRow("mixed Latin case, the text's case kept")
        << QStringLiteral("Ein kleines WeeKLY-Treffen") << QStringLiteral("wEEkly")
        << QStringLiteral("Ein kleines WeeKLY-Treffen") << QStringLiteral("WeeKLY");
    // A character outside the first plane is two UTF-16 units: a cut never halves one.
    const QString face = QStringLiteral("\U0001F600");
    // Limits count UTF-16 units: 20 units before the match would split a face, so the cut moves to
    // 19 (乙 and nine faces), and 58 units after are 29 whole faces.
    QTest::newRow("pair at the cut before the match")
        << face.repeated(60) + QStringLiteral("乙目标") + face.repeated(60)
        << QStringLiteral("目标")
        << QStringLiteral("…") + face.repeated(9) + QStringLiteral("乙目标") + face.repeated(29) +
               QStringLiteral("…")
        << QStringLiteral("目标");
    // After the match, 乙 and 38 faces make 77 units; the 78th unit would split the 39th face, so
    // the cut stops there.
    QTest::newRow("pair at the cut after the match")
        << QStringLiteral("目标乙") + face.repeated(60) << QStringLiteral("目标")
        << QStringLiteral("目标乙") + face.repeated(38) + QStringLiteral("…")
        << QStringLiteral("目标");
    // The NUL stays in the snippet; only the tab becomes a blank.
    QTest::newRow("NUL and tab in the line")
        << QStringLiteral("前") + QChar(0) + QStringLiteral("\t目标") << QStringLiteral("目标")
        << QStringLiteral("前") + QChar(0) + QStringLiteral(" 目标") << QStringLiteral("目标");
    // The same cuts as the 100-character case, although each character takes three bytes in the
    // stored UTF-8, so cutting the stored note must count characters, not bytes.
    QTest::newRow("three-byte characters at a long line's cuts")
        << QString(300, u'甲') + QStringLiteral("目标") + QString(300, u'乙')
        << QStringLiteral("目标")
        << QStringLiteral("…") + QString(20, u'甲') + QStringLiteral("目标") + QString(58, u'乙') +
               QStringLiteral("…")
        << QStringLiteral("目标");
}

void TstNoteSearch::snippet()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, snippet);
    QFETCH(QString, highlighted);
    const QStringList words = TNoteSearch::words(query);
    // match gives the position makeHit builds the hit from; the part marked by matchStart and
    // matchLength must be the expected text.
    const std::optional<TNoteSearch::Match> m = TNoteSearch::match(text, words);
    QVERIFY(m);
    const TNoteSearch::Hit hit = TNoteSearch::makeHit(QDate(2026, 12, 9), text, *m);
    QCOMPARE(hit.snippet, snippet);
    QCOMPARE(hit.snippet.mid(hit.matchStart, hit.matchLength), highlighted);
    // The same from the stored note, which is cut in its UTF-8.
    NotesFixture f(0);
    f.addNote(QStringLiteral("20261209"), text);
    const TNoteSearch::Result found = TNoteSearch(f.notes()).find(query);
    QVERIFY(found.ok);
    QCOMPARE(found.hits.size(), 1);
    QCOMPARE(found.hits[0].snippet, snippet);
    QCOMPARE(found.hits[0].matchStart, hit.matchStart);
    QCOMPARE(found.hits[0].matchLength, hit.matchLength);
    const TNoteSearch::Lines lines = TNoteSearch(f.notes()).findLines(query);
    QVERIFY(lines.ok);
    QCOMPARE(lines.count, 1);
    // count is the number of lines in text.
    QCOMPARE(lines.text, "2026-12-09\t" + snippet.toUtf8() + '\n');
}

// Bytes that are no UTF-8, written by another program, are shown as replacement characters
// and the match is still marked where it is.
void TstNoteSearch::foreignBytes()
{
    NotesFixture f(0);
    // 好, two stray bytes, 目标
    QVERIFY(f.exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, ContentBak) values "
                                  "('20261209', cast(x'e5a5bdff80e79baee6a087' as text))")));
    const TNoteSearch::Result found = TNoteSearch(f.notes()).find(QStringLiteral("目标"));
    QVERIFY(found.ok);
    QCOMPARE(found.hits.size(), 1);
    const TNoteSearch::Hit &hit = found.hits[0];
    // The stray bytes sit between 好 and 目标, and the mark still lands on 目标 after the replacement
    // characters.
    QVERIFY(hit.snippet.startsWith(u'好') && hit.snippet.endsWith(QStringLiteral("目标")));
    QCOMPARE(hit.snippet.mid(hit.matchStart, hit.matchLength), QStringLiteral("目标"));
    // findLines gives exactly the UTF-8 of the hit's snippet, replacement characters included.
    QCOMPARE(TNoteSearch(f.notes()).findLines(QStringLiteral("目标")).text,
             "2026-12-09\t" + hit.snippet.toUtf8() + '\n');
}

// Random notes from an alphabet of characters that case folding, UTF-8 and the cuts treat
// apart: every query finds what matching each note's text in UTF-16 finds, with the same
// snippet and mark, through the index and without it.
void TstNoteSearch::agreesWithMatchingText()
{
    // The blanks come last: pick with a count of size()-4 leaves out space, tab, CR and LF, so
    // query words never hold them.
    const std::u32string alphabet =
        U"会月aAkKsSſ\u212AéÉ\U00010400\U00010428\U0001F600 \t\r\n"; // blanks last
    const auto pick = [&](QRandomGenerator &random, size_t count) {
        const char32_t c = alphabet[random.bounded(quint32(count))];
        return QString::fromUcs4(&c, 1);
    };
    // A fixed seed makes every run use the same notes and queries.
    QRandomGenerator random(20261214);
    NotesFixture indexed, scanned(0);
    // Prepending keeps the list newest first, the order find returns.
    QList<std::pair<QDate, QString>> notes; // newest first
    for (int day = 0; day < 200; ++day) {
        QString text;
        // 0 to 119 characters, so some notes are empty.
        for (int i = random.bounded(120); i > 0; --i)
            text += pick(random, alphabet.size());
        const QDate date = QDate(2020, 1, 1).addDays(day);
        indexed.addNote(date.toString(QStringLiteral("yyyyMMdd")), text);
        scanned.addNote(date.toString(QStringLiteral("yyyyMMdd")), text);
        notes.prepend({date, text});
    }
    for (int n = 0; n < 300; ++n) {
        QString query;
        for (int i = 1 + random.bounded(4); i > 0; --i)
            query += pick(random, alphabet.size() - 4);
        // In a third of the queries, a second word of one of the first three characters.
        if (random.bounded(3) == 0) query += u' ' + pick(random, 3);
        const QStringList words = TNoteSearch::words(query);
        QList<TNoteSearch::Hit> expected;
        // Expected hits: match and makeHit on each note's UTF-16 text, newest first.
        for (const auto &[date, text] : notes)
            if (const std::optional<TNoteSearch::Match> m = TNoteSearch::match(text, words))
                expected.append(TNoteSearch::makeHit(date, text, *m));
        // Both the indexed and the scanning fixture must give exactly these hits.
        for (NotesFixture *f : {&indexed, &scanned}) {
            const TNoteSearch::Result found = TNoteSearch(f->notes()).find(query);
            QVERIFY(found.ok);
            QCOMPARE(found.hits.size(), expected.size());
            for (qsizetype i = 0; i < expected.size(); ++i) {
                QCOMPARE(found.hits[i].date, expected[i].date);
                QCOMPARE(found.hits[i].snippet, expected[i].snippet);
                QCOMPARE(found.hits[i].matchStart, expected[i].matchStart);
            }
        }
    }
}

// Random notes from a small alphabet of Chinese, Latin of both cases and line ends: every
// query finds the same days through the index as by reading the notes.
void TstNoteSearch::indexAgreesWithScan()
{
    const QString alphabet = QStringLiteral("日月会aAbB \r\n");
    NotesFixture indexed, scanned(0);
    QRandomGenerator random(20261213);
    for (int day = 0; day < 300; ++day) {
        QString text;
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(alphabet.size())];
        const QString key = QDate(2020, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd"));
        indexed.addNote(key, text);
        scanned.addNote(key, text);
    }
    for (int n = 0; n < 200; ++n) {
        QString query;
        const int length = 1 + random.bounded(5);
        for (int i = 0; i < length; ++i)
            query += alphabet[random.bounded(8)]; // no line ends in a query
        const TNoteSearch::Result a = TNoteSearch(indexed.notes()).find(query);
        const TNoteSearch::Result b = TNoteSearch(scanned.notes()).find(query);
        QVERIFY(a.ok && b.ok);
        // Only the days are compared here; snippets and marks are checked by
        // agreesWithMatchingText.
        QCOMPARE(datesOf(a), datesOf(b));
    }
}

// Notes in bytes, some of them no UTF-8 (written by another program), with long lines and
// days written out of order: the lines made from the notes' bytes are those made from find()'s
// hits, through the index with notes waiting to be indexed, through the index alone, and
// without it.
void TstNoteSearch::linesAgreeWithHits()
{
    // Valid UTF-8 pieces; queries are built only from these.
    const QList<QByteArray> valid{"会", "月",         "a",          "A",         "k",
                                  "K",  "s",          "ſ",          "\u212A",    "é",
                                  "É",  "\U00010400", "\U00010428", "\U0001F600"};
    // No NUL: the index reads a note only as far as the first (the snippet test has one).
    const QList<QByteArray> other{
        " ",    "\t",   "\r\n",     "\n",           "\xEF\xBB\xBF", "\xEF\xBF\xBD",
        "\xFF", "\x80", "\xE5\xA5", "\xED\xA0\x80", "\xC0\xAF",     "\xF4\x90\x80\x80"};
    QRandomGenerator random(20261215);
    // waiting keeps rows not yet indexed, indexed is caught up below, and scanned has no index.
    NotesFixture waiting, indexed, scanned(0);
    QList<int> days(150);
    std::iota(days.begin(), days.end(), 0);
    // The days go in shuffled, so rowid order differs from date order.
    std::shuffle(days.begin(), days.end(), random);
    for (const int day : days) {
        QByteArray text;
        for (int i = random.bounded(400); i > 0; --i) {
            const int pick = random.bounded(100);
            // Up to 399 pieces: 90 in 100 valid characters, 8 in 100 one of other's first four
            // (blanks and line ends), and 2 in 100 any piece of other.
            text += pick < 90   ? valid[random.bounded(valid.size())]
                    : pick < 98 ? other[random.bounded(4)]
                                : other[random.bounded(other.size())];
        }
        // Now and then a second row of a day, which is not the day's note.
        for (int copy = random.bounded(10) == 0 ? 2 : 1; copy > 0; --copy)
            for (NotesFixture *f : {&waiting, &indexed, &scanned})
                QVERIFY(
                    f->exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, Content, "
                                           "ContentBak) values (?, '', cast(? as text))"),
                            {QDate(2020, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")),
                             copy == 1 ? text : QByteArray("a")}));
    }
    // Some rows of waiting are still waiting to be indexed.
    QVERIFY(waiting.staleCount() > 0);
    // catchUp on indexed returns no error, after which nothing is stale there.
    QVERIFY(!TNoteIndex(indexed.notes().handle()).catchUp(-1));
    QCOMPARE(indexed.staleCount(), 0);
    for (int n = 0; n < 150; ++n) {
        QByteArray query;
        for (int i = 1 + random.bounded(4); i > 0; --i)
            query += valid[random.bounded(valid.size())];
        if (random.bounded(3) == 0) query += ' ' + valid[random.bounded(valid.size())];
        const QString text = QString::fromUtf8(query);
        // The scanning result is the reference for all three fixtures.
        const TNoteSearch::Result expected = TNoteSearch(scanned.notes()).find(text);
        QVERIFY(expected.ok);
        for (NotesFixture *f : {&waiting, &indexed, &scanned}) {
            const TNoteSearch::Result found = TNoteSearch(f->notes()).find(text);
            const TNoteSearch::Lines lines = TNoteSearch(f->notes()).findLines(text);
            QVERIFY(found.ok && lines.ok);
            QCOMPARE(linesOf(found), linesOf(expected));
            QCOMPARE(lines.text, linesOf(expected));
            // count must agree with the number of hits.
            QCOMPARE(lines.count, expected.hits.size());
        }
    }
}

// Matching in UTF-8 knows the characters outside ASCII that fold to an ASCII letter without
// Qt's tables: every one of them, by Qt's tables, is found by its letter, in a note of
// either size.
void TstNoteSearch::asciiLetterFindsItsForeignCase_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("letter");
    // A row for every code point from U+0080 to U+1FFFF whose case fold in Qt is ASCII; the Kelvin
    // sign U+212A, for one, folds to k.
    for (char32_t c = 0x80; c < 0x20000; ++c) {
        const char32_t folded = QChar::toCaseFolded(c);
        if (folded >= 0x80) continue;
        const QString character = QString::fromUcs4(&c, 1);
        QTest::addRow("U+%04X", uint(c)) << character << QString(QChar(folded));
    }
}

void TstNoteSearch::asciiLetterFindsItsForeignCase()
{
    QFETCH(QString, character);
    QFETCH(QString, letter);
    for (const int version : {TNotesSchema::currentVersion(), 0}) {
        NotesFixture f(version);
        f.addNote(QStringLiteral("20261209"),
                  QStringLiteral("前x") + character + QStringLiteral("y后"));
        // Query by the letter alone, and as x, the letter upper-cased, then y, which only matches
        // when the character between x and y is folded.
        for (const QString &query : {letter, QStringLiteral("x") + letter.toUpper() + u'y'}) {
            const TNoteSearch::Lines lines = TNoteSearch(f.notes()).findLines(query);
            QVERIFY(lines.ok);
            // The output keeps the note's own character, not the letter it folds to.
            QCOMPARE(lines.text,
                     QByteArray("2026-12-09\t前x") + character.toUtf8() + QByteArray("y后\n"));
        }
    }
}

void TstNoteSearch::marksBetween_data()
{
    QTest::addColumn<QStringList>("notes"); // key=text
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QList<int>>("days"); // since first

    const QDate december(2026, 12, 1), november(2026, 11, 1), october(2026, 10, 1);
    // Days 0 and 8 after the first: the 1st and the 9th.
    QTest::newRow("weekday notes")
        << QStringList{QStringLiteral("20261209=开会"), QStringLiteral("20261201=a")} << december
        << QDate(2026, 12, 31) << QList<int>{0, 8};
    // A weekend note is keyed by Saturday and marks both Saturday and Sunday, days 11 and 12.
    QTest::newRow("Saturday marks its Sunday")
        << QStringList{QStringLiteral("20261212=周末")} << december << QDate(2026, 12, 31)
        << QList<int>{11, 12};
    // 2026-11-01 is a Sunday: its note is Saturday 2026-10-31's.
    QTest::newRow("first Sunday from the day before")
        << QStringList{QStringLiteral("20261031=万圣")} << november << QDate(2026, 11, 30)
        << QList<int>{0};
    // Saturday is the range's last day; the Sunday its note also marks lies past it, so only day
    // 30 is marked.
    QTest::newRow("last Saturday's Sunday is past the last day")
        << QStringList{QStringLiteral("20261031=万圣")} << october << QDate(2026, 10, 31)
        << QList<int>{30};
    // Blanks, including the ideographic space, and empty text mark nothing.
    QTest::newRow("blank notes are empty")
        << QStringList{QStringLiteral("20261202= \r\n　\t"), QStringLiteral("20261203=")}
        << december << QDate(2026, 12, 31) << QList<int>{};
    // The key's first row is empty, so the later row marks nothing.
    QTest::newRow("first row of a key counts")
        << QStringList{QStringLiteral("20261204="), QStringLiteral("20261204=late copy")}
        << december << QDate(2026, 12, 31) << QList<int>{};
    // Days before and after the range and a seven-digit key give no marks.
    QTest::newRow("days outside and foreign keys ignored")
        << QStringList{QStringLiteral("20261130=x"), QStringLiteral("20270101=x"),
                       QStringLiteral("2026121=x")}
        << december << QDate(2026, 12, 31) << QList<int>{};
    // The calendar's six weeks of December 2026: Sunday 29 November to Saturday 9 January.
    QTest::newRow("calendar grid across three months")
        << QStringList{QStringLiteral("20261128=月前"), QStringLiteral("20261201=a"),
                       QStringLiteral("20270109=末"), QStringLiteral("20270110=外")}
        << QDate(2026, 11, 29) << QDate(2027, 1, 9) << QList<int>{0, 2, 41};
    // A one-day range, a Sunday marked by the Saturday before it.
    QTest::newRow("one day") << QStringList{QStringLiteral("20261205=周六")} << QDate(2026, 12, 6)
                             << QDate(2026, 12, 6) << QList<int>{0};
    // A reversed range: marksBetween must fail.
    QTest::newRow("last before first") << QStringList{QStringLiteral("20261205=x")}
                                       << QDate(2026, 12, 6) << QDate(2026, 12, 5) << QList<int>{};
}

void TstNoteSearch::marksBetween()
{
    QFETCH(QStringList, notes);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QList<int>, days);
    NotesFixture f;
    for (const QString &note : notes)
        f.addNote(note.section(u'=', 0, 0), note.section(u'=', 1));
    const TNoteSearch::Marks marks = TNoteSearch(f.notes()).marksBetween(first, last);
    // ok holds exactly when the range is not reversed; a one-day range counts as valid.
    QCOMPARE(marks.ok, first <= last);
    QList<int> since;
    for (const QDate &day : marks.days)
        since << int(first.daysTo(day));
    QCOMPARE(since, days);
}

QTEST_GUILESS_MAIN(TstNoteSearch)
#include "tst_notesearch.moc"
