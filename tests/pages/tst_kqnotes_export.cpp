/*
 * Runs the kqnotes command-line tool as a child process, with no display, against a Notebook
 * fixture's data folder. The PDF test writes standard output to a file and inspects it with
 * poppler tools. The Markdown test checks the one-file-per-year layout and the summary line. A
 * data-driven table checks the exit codes and single-line messages of usage errors and refusals.
 */
#include "pagesfixture.h"
#include "pdftools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace
{

// Exit code, raw standard output and decoded standard error of one run.
struct Run {
    // Stays -1 when the process does not finish in time.
    int code = -1;
    // Kept as bytes because a PDF goes to standard output.
    QByteArray out;
    QString err;
};

// kqnotes as from a terminal without a display.
Run kqnotes(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the tool cannot reach a display server, so anything that needs one
    // fails here.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KQ_KQNOTES), args);
    Run run;
    if (!process.waitForFinished(120000)) return run;
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestKqnotesExport : public QObject
{
    Q_OBJECT
private slots:
    void pdfOfAMonth();
    void exportByYear();
    void refusals_data();
    void refusals();
};

void TestKqnotesExport::pdfOfAMonth()
{
    Notebook book;
    book.add(QDate(2026, 12, 9), {QStringLiteral("冬月初一的记事")});
    book.add(QDate(2026, 12, 19), {QStringLiteral("周末的记事")});
    // The start and end dates are given as two positional arguments after "pdf".
    const Run run = kqnotes({QStringLiteral("--data"), book.dir.path(), QStringLiteral("pdf"),
                             QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31")});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QVERIFY(run.out.startsWith("%PDF-"));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("m.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(run.out);
    file.close();
    // The two notes of the month give a two-page PDF.
    QCOMPARE(pdfPages(path), 2);
    QCOMPARE(fontsNotEmbedded(path), QStringList());
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("冬月初一的记事")));
    QVERIFY(text.contains(QStringLiteral("周末的记事")));
}

void TestKqnotesExport::exportByYear()
{
    Notebook book;
    book.add(QDate(2024, 2, 29), {QStringLiteral("闰日")});
    book.add(QDate(2026, 12, 9), {QStringLiteral("初一")});
    QTemporaryDir out;
    const QString folder = out.filePath(QStringLiteral("md"));
    // Only --from is given, so both notes, in 2024 and 2026, fall in range and give one file per
    // year.
    const Run run = kqnotes({QStringLiteral("--data"), book.dir.path(), QStringLiteral("export"),
                             QStringLiteral("--format"), QStringLiteral("md"),
                             QStringLiteral("--from"), QStringLiteral("2024-01-01"), folder});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("已导出 2 天的记事（2 个文件）到 %1\n").arg(folder));
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{u"2024.md"_qs, u"2026.md"_qs}));
    QFile year(folder + QStringLiteral("/2026.md"));
    QVERIFY(year.open(QIODevice::ReadOnly));
    // A year heading, then a day heading with the date, the weekday and the lunar date, then the
    // note text.
    QCOMPARE(QString::fromUtf8(year.readAll()),
             QStringLiteral("# 2026年记事\n\n## 2026-12-09 周三 农历冬月初一\n\n初一\n\n"));
}

void TestKqnotesExport::refusals_data()
{
    QTest::addColumn<QStringList>("args"); // after --data; "OUT" is a folder holding 2026.md
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // the start of the one line on stderr

    // Rows with this message only check that stderr starts with the usage prefix.
    const QString usage = QStringLiteral("kqnotes: 用法: ");
    // Exit code 2 marks bad arguments; 1 marks a valid request that finds no notes.
    QTest::newRow("pdf without dates") << QStringList{u"pdf"_qs, u"2026-12-01"_qs} << 2 << usage;
    QTest::newRow("pdf bad date") << QStringList{u"pdf"_qs, u"2026-12-01"_qs, u"2026-13-01"_qs} << 2
                                  << QStringLiteral("kqnotes: 2026-13-01");
    QTest::newRow("pdf reversed") << QStringList{u"pdf"_qs, u"2026-12-31"_qs, u"2026-12-01"_qs} << 2
                                  << QStringLiteral("kqnotes: 结束日期 2026-12-01 早于");
    QTest::newRow("pdf without notes")
        << QStringList{u"pdf"_qs, u"2025-01-01"_qs, u"2025-01-31"_qs} << 1
        << QStringLiteral("kqnotes: 2025-01-01 至 2025-01-31 没有记事");
    QTest::newRow("export without format") << QStringList{u"export"_qs, u"OUT"_qs} << 2 << usage;
    QTest::newRow("export bad format")
        << QStringList{u"export"_qs, u"--format"_qs, u"pdf"_qs, u"OUT"_qs} << 2 << usage;
    QTest::newRow("export without folder")
        << QStringList{u"export"_qs, u"--format"_qs, u"md"_qs} << 2 << usage;
    // The existing 2026.md must stop the export instead of being overwritten.
    QTest::newRow("export over a file")
        << QStringList{u"export"_qs, u"--format"_qs, u"md"_qs, u"OUT"_qs} << 2
        << QStringLiteral("kqnotes: OUT 中已有 2026.md，没有导出");
    // The only note is on 2026-12-09, after --to, so nothing is exported.
    QTest::newRow("export without notes") << QStringList{u"export"_qs, u"--format"_qs,   u"html"_qs,
                                                         u"--to"_qs,   u"2025-12-31"_qs, u"OUT"_qs}
                                          << 1 << QStringLiteral("kqnotes: 没有可导出的记事");
}

// Usage errors and refusals: the exit code, one line on stderr, nothing on stdout and the file
// already there as it was.
void TestKqnotesExport::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    Notebook book;
    book.add(QDate(2026, 12, 9), {QStringLiteral("初一")});
    QTemporaryDir out;
    QFile existing(out.filePath(QStringLiteral("2026.md")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    // The "OUT" placeholder becomes the real folder in both the arguments and the expected
    // message.
    args.replaceInStrings(QStringLiteral("OUT"), out.path());
    message.replace(QStringLiteral("OUT"), out.path());
    const Run run = kqnotes(QStringList{QStringLiteral("--data"), book.dir.path()} + args);
    QCOMPARE(run.code, code);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    // Exactly one newline means the message is a single line.
    QCOMPARE(run.err.count(u'\n'), 1);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // The existing file keeps its content and no other file appears, whatever the row.
    QCOMPARE(existing.readAll(), QByteArray("old"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{u"2026.md"_qs});
}

QTEST_MAIN(TestKqnotesExport)
#include "tst_kqnotes_export.moc"
