/*
 * Checks how the versions window describes each saved version to a reader. The helper builds a
 * version saved on one fixed day at a given time, with the same text as plain text and UTF-8
 * content. `rowText` formats one version against the version before it, or against none.
 * `setVersions` takes the versions newest first and fills the list. The last test grabs the
 * restore button while enabled and again while disabled, and compares their darkest pixels.
 */
#include "historyfrm.h"

#include "fakeservices.h"
#include "fontsubstitutions.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace
{

TNoteVersions::Version version(const QString &time, const QString &text)
{
    TNoteVersions::Version v;
    // Only the time varies, so every row starts with the same date prefix, "12月09日".
    v.savedAt = QDateTime::fromString(u"2026-12-09 "_qs + time, u"yyyy-MM-dd HH:mm:ss"_qs);
    v.plainText = text;
    v.content = text.toUtf8();
    return v;
}

} // namespace

// The versions window as a reader tells versions apart: sizes in characters, and the change
// itself where the first lines are the same.
class TstHistoryFrm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }

    void rows_data()
    {
        // A null string means the row is built with a null older version, so it shows the first
        // line instead of a change.
        QTest::addColumn<QString>("older"); // empty: no older version
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("row");
        QTest::newRow("first line, characters not bytes")
            << QString() << u"\r\n  开会\t讨论\r\n下午"_qs << u"10:00:00  9 字  开会 讨论"_qs;
        QTest::newRow("another first line: the first line")
            << u"开会"_qs << u"吃饭\r\n开会"_qs << u"10:00:00  4 字  吃饭"_qs;
        QTest::newRow("same first line, text added") << u"开会\r\n"_qs << u"开会\r\n下午去银行"_qs
                                                     << u"10:00:00  7 字  +5 字 “下午去银行”"_qs;
        QTest::newRow("same first line, text removed")
            << u"开会\r\n上午体检"_qs << u"开会\r\n"_qs
            << u"10:00:00  2 字  −4 字 删去“上午体检”"_qs;
        // Here one character, 三, becomes 四, so the row counts one added and one removed, and
        // quotes only the new character.
        QTest::newRow("same first line, text replaced")
            << u"开会\r\n周三交报告"_qs << u"开会\r\n周四交报告"_qs
            << u"10:00:00  7 字  +1 −1 字 “四”"_qs;
        // The 18 inserted characters are quoted only up to the 16th, followed by an ellipsis.
        QTest::newRow("long insertion is cut")
            << u"日记"_qs << u"日记\r\n一二三四五六七八九十一二三四五六七八"_qs
            << u"10:00:00  20 字  +18 字 “一二三四五六七八九十一二三四五六…”"_qs;
        // 😀 takes two UTF-16 units but counts as one character, so 表情😀 gives 3.
        QTest::newRow("a character beyond the BMP counts once")
            << u"表情"_qs << u"表情😀"_qs << u"10:00:00  3 字  表情😀"_qs;
        QTest::newRow("only a line break")
            << u"开会\r\n下午"_qs << u"开会\r\n\r\n下午"_qs << u"10:00:00  4 字  只改了换行"_qs;
    }
    void rows()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(QString, row);
        const TNoteVersions::Version before = version(u"09:00:00"_qs, older);
        // Passing the address of `before` lets `rowText` compare with it; `nullptr` stands for the
        // oldest version.
        const QString text = THistoryFrm::rowText(version(u"10:00:00"_qs, newer),
                                                  older.isNull() ? nullptr : &before);
        QCOMPARE(text, u"12月09日 "_qs + row);
    }

    // The list compares each version with the one before it; the oldest shows its first line.
    void listComparesWithTheVersionBefore()
    {
        FakeServices services;
        THistoryFrm window(services, nullptr);
        window.setVersions(u"2026年12月9日"_qs,
                           {version(u"11:00:00"_qs, u"开会\r\n下午去银行"_qs),
                            version(u"10:00:00"_qs, u"开会\r\n下午"_qs),
                            version(u"09:00:00"_qs, u"开会"_qs)},
                           true);
        auto *list = window.findChild<QListWidget *>(u"lstVersions"_qs);
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        QCOMPARE(rows, (QStringList{u"12月09日 11:00:00  7 字  +3 字 “去银行”"_qs,
                                    u"12月09日 10:00:00  4 字  +2 字 “下午”"_qs,
                                    u"12月09日 09:00:00  2 字  开会"_qs}));
    }

    // A restore that cannot be made must look so, not only ignore the click.
    void disabledRestoreLooksDisabled()
    {
        FakeServices services;
        THistoryFrm window(services, nullptr);
        window.setVersions(u"2026年12月9日"_qs, {version(u"09:00:00"_qs, u"旧的"_qs)}, true);
        window.show();
        // The window must be exposed before grabbing, so the button is actually painted.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *restore = window.findChild<QPushButton *>(u"btnRestore"_qs);
        QVERIFY(restore->isEnabled());
        const QImage enabled = restore->grab().toImage();
        // Calling `setVersions` again with `false` must disable the button in place, without a new
        // window.
        window.setVersions(u"2026年12月9日"_qs, {version(u"09:00:00"_qs, u"旧的"_qs)}, false);
        QVERIFY(!restore->isEnabled());
        const QImage disabled = restore->grab().toImage();
        // The label is drawn in a grey lighter than the enabled one's dark blue.
        const auto darkest = [](const QImage &image) {
            // 765 is the largest possible red+green+blue sum, so any pixel can only lower it.
            int least = 255 * 3;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    least = std::min(least, qRed(p) + qGreen(p) + qBlue(p));
                }
            return least;
        };
        // The darkest disabled pixel must be brighter by more than 150 in summed channels. The
        // message prints both sums when the check fails.
        QVERIFY2(
            darkest(disabled) > darkest(enabled) + 150,
            qPrintable(QStringLiteral("%1 vs %2").arg(darkest(disabled)).arg(darkest(enabled))));
    }
};

QTEST_MAIN(TstHistoryFrm)
#include "tst_historyfrm.moc"
