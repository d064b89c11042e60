#include "notesexport.h"
#include "pagesfixture.h"

#include "fontsubstitutions.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using NotesExport::Format;

namespace
{

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The day sections of an exported year file: heading date -> the text read back through Qt's
// own Markdown or HTML reader.
QMap<QString, QStringList> sectionsOf(const QString &text, Format format)
{
    QMap<QString, QStringList> sections;
    static const QRegularExpression mdHeading(QStringLiteral("^## (\\d{4}-\\d\\d-\\d\\d) [^\\n]*$"),
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression htmlHeading(
        QStringLiteral("<h2 id=\"d\\d{8}\">(\\d{4}-\\d\\d-\\d\\d) [^<]*</h2>"));
    const QRegularExpression &pattern = format == Format::Markdown ? mdHeading : htmlHeading;
    QList<QRegularExpressionMatch> matches;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const qsizetype start = matches[i].capturedEnd();
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : text.size();
        QString part = text.mid(start, end - start);
        if (format == Format::Html) part.remove(QStringLiteral("</body>\n</html>\n"));
        QTextDocument doc;
        if (format == Format::Markdown)
            doc.setMarkdown(part);
        else
            doc.setHtml(part);
        sections[matches[i].captured(1)].append(doc.toPlainText().trimmed());
    }
    return sections;
}

} // namespace

class TestNotesExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }
    void headings_data();
    void headings();
    void markdownKeepsLinesAndLooks_data();
    void markdownKeepsLinesAndLooks();
    void everyDayOnceAndTextBack_data();
    void everyDayOnceAndTextBack();
    void rangeAndSkippedRows();
    void progressAndCancel();
    void existingFilesAreFound();
};

void TestNotesExport::headings_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("heading");
    QTest::newRow("new moon") << QDate(2026, 12, 9)
                              << QStringLiteral("2026-12-09 周三 农历冬月初一");
    QTest::newRow("saturday holds sunday")
        << QDate(2026, 12, 12) << QStringLiteral("2026-12-12 周六/日 农历冬月初四");
    QTest::newRow("leap month") << QDate(2025, 7, 25)
                                << QStringLiteral("2025-07-25 周五 农历闰六月初一");
}

void TestNotesExport::headings()
{
    QFETCH(QDate, day);
    QFETCH(QString, heading);
    QCOMPARE(NotesExport::heading(day), heading);
}

void TestNotesExport::markdownKeepsLinesAndLooks_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("markdown");
    QTest::newRow("bold italic strike") << QStringLiteral("<b>粗体</b>和<i>斜体</i>和<s>删除</s>")
                                        << QStringLiteral("**粗体**和*斜体*和~~删除~~");
    QTest::newRow("punctuation at the edge takes tags")
        << QStringLiteral("说<b>“重要”</b>。") << QStringLiteral("说<strong>“重要”</strong>。");
    QTest::newRow("neighbouring runs") << QStringLiteral("<b>一</b><b><i>二</i></b>")
                                       << QStringLiteral("**一**<strong><em>二</em></strong>");
    QTest::newRow("spaces stay outside the marks")
        << QStringLiteral("a<b> 粗 </b>b") << QStringLiteral("a **粗** b");
    QTest::newRow("colour and underline")
        << QStringLiteral("<span style=\"color:#ff0000\">红</span><u>线</u>")
        << QStringLiteral("<span style=\"color:#ff0000\">红</span><u>线</u>");
    QTest::newRow("markdown characters are text")
        << QStringLiteral("*a* _b_ [c](d) &lt;e&gt; `f` a|b ~g~ \\ &amp;amp;")
        << QStringLiteral(
               "\\*a\\* \\_b\\_ \\[c\\](d) &lt;e&gt; \\`f\\` a\\|b \\~g\\~ \\\\ &amp;amp;");
    QTest::newRow("angle brackets stay text inside tags")
        << QStringLiteral("<b>&lt;b&gt;粗&lt;/b&gt;</b>")
        << QStringLiteral("<strong>&lt;b&gt;粗&lt;/b&gt;</strong>");
    QTest::newRow("line starts that make blocks")
        << QStringLiteral("<p># 标题</p><p>- 项</p><p>1. 项</p><p>&gt; 引</p><p>===</p>")
        << QStringLiteral("\\# 标题\\\n\\- 项\\\n1\\. 项\\\n&gt; 引\\\n\\===");
    QTest::newRow("blank lines and indents kept, ends trimmed")
        << QStringLiteral("<br>一<br><br>&nbsp;&nbsp;二<br>三&nbsp;<br>")
        << QStringLiteral("一\\\n\\\n\u00a0\u00a0二\\\n三\u00a0");
}

void TestNotesExport::markdownKeepsLinesAndLooks()
{
    QFETCH(QString, html);
    QFETCH(QString, markdown);
    QTextDocument doc;
    doc.setHtml(html);
    const QString written = NotesExport::markdownOf(doc);
    QCOMPARE(written, markdown);
    // Qt's own Markdown reader gives the text back.
    QTextDocument back;
    back.setMarkdown(written);
    QString expected = doc.toPlainText().replace(QChar::Nbsp, u' ');
    while (expected.startsWith(u'\n'))
        expected.remove(0, 1);
    while (expected.endsWith(u'\n'))
        expected.chop(1);
    QCOMPARE(back.toPlainText(), expected);
}

void TestNotesExport::everyDayOnceAndTextBack_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("markdown") << Format::Markdown;
    QTest::newRow("html") << Format::Html;
}

void TestNotesExport::everyDayOnceAndTextBack()
{
    QFETCH(Format, format);
    Notebook book;
    book.fill(2024, 2026);
    QTemporaryDir out;
    const NotesExport::Rendered rendered =
        NotesExport::render(book.handle(), format, QDate(2024, 1, 1), QDate(2026, 12, 31));
    QVERIFY2(rendered.error.isEmpty(), qPrintable(rendered.error));
    QCOMPARE(rendered.days(), book.texts.size());
    const QString ext =
        format == Format::Markdown ? QStringLiteral(".md") : QStringLiteral(".html");
    QStringList names{u"2024"_qs + ext, u"2025"_qs + ext, u"2026"_qs + ext};
    if (format == Format::Html) names.append(QStringLiteral("index.html"));
    QCOMPARE(NotesExport::fileNames(format, rendered), names);
    QCOMPARE(NotesExport::save(out.path(), format, rendered), QString());

    QMap<QString, QStringList> found;
    for (int year = 2024; year <= 2026; ++year) {
        const QMap<QString, QStringList> sections =
            sectionsOf(readAll(out.filePath(QString::number(year) + ext)), format);
        for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
            QVERIFY2(it.key().startsWith(QString::number(year)), qPrintable(it.key()));
            found[it.key()] += it.value();
        }
    }
    QCOMPARE(found.size(), book.texts.size());
    for (auto it = book.texts.cbegin(); it != book.texts.cend(); ++it) {
        const QStringList texts = found.value(it.key().toString(Qt::ISODate));
        QCOMPARE(texts, QStringList{it.value()});
    }
    if (format == Format::Html) {
        const QString index = readAll(out.filePath(QStringLiteral("index.html")));
        for (int year = 2024; year <= 2026; ++year)
            QVERIFY(index.contains(QStringLiteral("href=\"%1.html\"").arg(year)));
    }
}

// Only the range is written; a later row of a key, a blank note and keys that are no dates are
// left out.
void TestNotesExport::rangeAndSkippedRows()
{
    Notebook book;
    book.add(QDate(2025, 12, 31), {QStringLiteral("年末")});
    book.add(QDate(2026, 3, 2), {QStringLiteral("第一行")});
    book.addNote(QStringLiteral("20260302"), QStringLiteral("后来的同键行"));
    book.addNote(QStringLiteral("20260303"), QStringLiteral(" \r\n\u3000"));
    book.addNote(QStringLiteral("2026030x"), QStringLiteral("无效键"));
    book.addNote(QStringLiteral("20260230"), QStringLiteral("无效日期"));
    book.add(QDate(2027, 1, 1), {QStringLiteral("明年")});
    const NotesExport::Rendered rendered = NotesExport::render(
        book.handle(), Format::Markdown, QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(rendered.days(), 1);
    QCOMPARE(rendered.years.size(), 1);
    const QString text = rendered.years.front().text;
    QVERIFY(text.startsWith(QStringLiteral("# 2026年记事\n\n## 2026-03-02 周一 ")));
    QVERIFY(text.contains(QStringLiteral("第一行")));
    for (const char *absent : {"后来的同键行", "无效", "年末", "明年"})
        QVERIFY2(!text.contains(QString::fromUtf8(absent)), absent);
}

// Progress goes up by month to the whole; a stop ends the export there.
void TestNotesExport::progressAndCancel()
{
    Notebook book;
    book.fill(2024, 2026, 11);
    QList<int> done;
    NotesExport::Rendered rendered =
        NotesExport::render(book.handle(), Format::Markdown, QDate(2024, 3, 1), QDate(2026, 2, 10),
                            [&](int n, int total) {
                                if (total != 24) return false;
                                done.append(n);
                                return true;
                            });
    QVERIFY(!rendered.cancelled);
    QCOMPARE(done.size(), 24);
    QCOMPARE(done.front(), 1);
    QCOMPARE(done.back(), 24);
    QVERIFY(std::is_sorted(done.cbegin(), done.cend()));
    rendered = NotesExport::render(book.handle(), Format::Markdown, QDate(2024, 3, 1),
                                   QDate(2026, 2, 10), [](int n, int) { return n < 12; });
    QVERIFY(rendered.cancelled);

    // A note thousands of years off adds its year, not the years between.
    book.add(QDate(9999, 12, 31), {QStringLiteral("很远的一天")});
    const auto span = PageNotes::span(book.handle());
    QVERIFY(span);
    done.clear();
    rendered = NotesExport::render(book.handle(), Format::Markdown, span->first, span->second,
                                   [&](int n, int) {
                                       done.append(n);
                                       return true;
                                   });
    QCOMPARE(rendered.years.size(), 4);
    QCOMPARE(rendered.years.back().year, 9999);
    QVERIFY2(done.size() <= 40, qPrintable(QString::number(done.size())));
}

void TestNotesExport::existingFilesAreFound()
{
    Notebook book;
    book.add(QDate(2024, 5, 6), {QStringLiteral("一")});
    book.add(QDate(2026, 5, 6), {QStringLiteral("二")});
    const NotesExport::Rendered rendered =
        NotesExport::render(book.handle(), Format::Html, QDate(2024, 1, 1), QDate(2026, 12, 31));
    QTemporaryDir out;
    QFile old(out.filePath(QStringLiteral("2026.html")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QStringList names = NotesExport::fileNames(Format::Html, rendered);
    QCOMPARE(names, (QStringList{u"2024.html"_qs, u"2026.html"_qs, u"index.html"_qs}));
    QCOMPARE(NotesExport::existing(out.path(), names), QStringList{u"2026.html"_qs});
}

QTEST_MAIN(TestNotesExport)
#include "tst_notesexport.moc"
