#include "pagesfixture.h"
#include "pagesui.h"
#include "pdftools.h"

#include "fakeservices.h"
#include "fontsubstitutions.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QTest>

class TestPagesUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }
    void printPreview_data();
    void printPreview();
    void pdfOfAMonth();
    void exportAsksBeforeReplacing_data();
    void exportAsksBeforeReplacing();
};

void TestPagesUi::printPreview_data()
{
    QTest::addColumn<int>("lines"); // of Wednesday's note
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("continues");
    QTest::newRow("short week") << 3 << false << false;
    QTest::newRow("long week") << 300 << false << true;
    QTest::newRow("long note refused by its box") << 300 << true << true;
}

// The preview shows the week from the boxes; a box whose note was refused is read from the
// database.
void TestPagesUi::printPreview()
{
    QFETCH(int, lines);
    QFETCH(bool, refused);
    QFETCH(bool, continues);
    Notebook book;
    const QDate monday(2026, 12, 7);
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text.append(QStringLiteral("第%1行").arg(i));
    book.add(monday.addDays(2), text);
    std::array<std::unique_ptr<QTextDocument>, 6> boxes;
    std::array<const QTextDocument *, 6> shown{};
    for (int slot = 0; slot < 6; ++slot) {
        boxes[slot] = std::make_unique<QTextDocument>();
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(15);
        boxes[slot]->setDefaultFont(font);
        boxes[slot]->setPlainText(slot == 2 ? text.join(u'\n')
                                            : QStringLiteral("盒子%1").arg(slot));
        shown[slot] = boxes[slot].get();
    }
    if (refused) shown[2] = nullptr;

    FakeServices services;
    int pages = -1;
    QString title;
    services.modalRunner = [&](QDialog &dialog) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(&dialog);
        if (!preview) return int(QDialog::Rejected);
        title = preview->windowTitle();
        auto *widget = preview->findChild<QPrintPreviewWidget *>();
        widget->updatePreview();
        pages = widget->pageCount();
        return int(QDialog::Rejected);
    };
    PagesUi::printWeek(services, nullptr, book.handle(), monday, shown);
    QCOMPARE(title, QStringLiteral("打印本周"));
    QVERIFY(services.messages.isEmpty());
    if (continues)
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    else
        QCOMPARE(pages, 1);
}

void TestPagesUi::pdfOfAMonth()
{
    Notebook book;
    book.add(QDate(2026, 12, 2), {QStringLiteral("月初的记事")});
    book.add(QDate(2026, 12, 30), {QStringLiteral("月末的记事")});
    book.add(QDate(2026, 11, 30), {QStringLiteral("上个月的记事")});
    QTemporaryDir out;
    FakeServices services;
    services.modalRunner = [](QDialog &dialog) {
        auto *choice = qobject_cast<PagesUi::PdfDialog *>(&dialog);
        if (!choice) return int(QDialog::Rejected);
        choice->month->setChecked(true);
        return int(QDialog::Accepted);
    };
    QString preset;
    services.saveAnswer = [&](QWidget *, const QString &name, const QString &) {
        preset = name;
        return std::optional<QString>(out.filePath(QStringLiteral("十二月")));
    };
    PagesUi::exportPdf(services, nullptr, book.handle(), QDate(2026, 12, 16));
    QCOMPARE(preset, QStringLiteral("记事 2026-12-01 至 2026-12-31.pdf"));
    const QString path = out.filePath(QStringLiteral("十二月.pdf"));
    QCOMPARE(services.texts(),
             QStringList{QStringLiteral("已导出 2 天的记事（2 页）到\n%1").arg(path)});
    QCOMPARE(pdfPages(path), 2);
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("月初的记事")));
    QVERIFY(text.contains(QStringLiteral("月末的记事")));
    QVERIFY(!text.contains(QStringLiteral("上个月的记事")));
}

void TestPagesUi::exportAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replace") << true;
    QTest::newRow("keep") << false;
}

void TestPagesUi::exportAsksBeforeReplacing()
{
    QFETCH(bool, replace);
    Notebook book;
    book.add(QDate(2025, 3, 4), {QStringLiteral("二五年的记事")});
    book.add(QDate(2026, 3, 4), {QStringLiteral("二六年的记事")});
    QTemporaryDir out;
    const QString folder = out.filePath(QStringLiteral("导出"));
    QVERIFY(QDir().mkpath(folder));
    QFile old(folder + QStringLiteral("/2026.html"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    FakeServices services;
    QString question;
    services.modalRunner = [&](QDialog &dialog) {
        if (auto *choice = qobject_cast<PagesUi::ExportAllDialog *>(&dialog)) {
            choice->html->setChecked(true);
            choice->folderEdit->setText(folder);
            return int(QDialog::Accepted);
        }
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        if (!box) return int(QDialog::Rejected);
        question = box->text();
        box->buttons().at(replace ? 0 : 1)->click();
        return 0;
    };
    PagesUi::exportAll(services, nullptr, book.handle());
    QCOMPARE(question, QStringLiteral("文件夹 %1 中已有 2026.html，要替换吗？").arg(folder));
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray now = old.readAll();
    if (!replace) {
        QCOMPARE(now, QByteArray("old"));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/2025.html")));
        QVERIFY(services.messages.isEmpty());
        return;
    }
    QVERIFY(QString::fromUtf8(now).contains(QStringLiteral("二六年的记事")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/2025.html")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/index.html")));
    QCOMPARE(services.texts(),
             QStringList{QStringLiteral("已导出 2 天的记事（3 个文件）到\n%1").arg(folder)});
}

QTEST_MAIN(TestPagesUi)
#include "tst_pagesui.moc"
