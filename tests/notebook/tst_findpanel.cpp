#include "chncalendar.h"
#include "datevalue.h"
#include "findpanel.h"
#include "mainfrm.h"
#include "notebox.h"
#include "notestore.h"
#include "weeklist.h"

#include "fakeservices.h"
#include "notesfixture.h"
#include "programfolder.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>
#include <QTextCursor>

#include <memory>

namespace
{

// Typing as a person does: Latin letters as keys, Chinese through the input method.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

} // namespace

// The find panel in a notebook window on a real notes database: the list, the count, and the
// way a row leads to its day, its box and its match.
class TstFindPanel : public WindowTest
{
    Q_OBJECT
private slots:
    void init()
    {
        notes = std::make_unique<NotesFixture>();
        // 2026-12-09 is a Wednesday, 2026-12-05 a Saturday (its box also holds the Sunday).
        notes->addNote(u"20261209"_qs, u"上午开会\r\n下午去银行，再去一次银行办卡"_qs);
        notes->addNote(u"20261205"_qs, u"周末 Bank 聚会\r\n还要去银行"_qs);
        notes->addNote(u"20261114"_qs, u"银行卡 alpha"_qs);
        notes->addNote(u"20250101"_qs, u"元旦 nothing"_qs);
        store = std::make_unique<TNoteStore>(notes->notes());
        frm = std::make_unique<TMainFrm>(*store, services);
        QVERIFY(frm->FormCreate());
        frm->chnRili()->setDateTime(ValueOfDate(QDate(2011, 6, 29)));
        frm->show();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    }
    void cleanup()
    {
        frm.reset();
        store.reset();
        notes.reset();
    }

    void menuItemAndShortcutOpenThePanel()
    {
        QStringList items;
        for (QAction *a : frm->popSysset()->actions())
            items << a->objectName();
        QCOMPARE(items.mid(0, 2), (QStringList{u"N_DataOut"_qs, u"N_Find"_qs}));
        QCOMPARE(frm->popSysset()->findChild<QAction *>(u"N_Find"_qs)->text(), u"查找记事"_qs);

        QWidget *panel = frm->findChild<QWidget *>(u"pnlFind"_qs);
        QVERIFY(!panel->isVisible());
        frm->redt(1)->setFocus();
        QTest::keyClick(frm->redt(1), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(panel->isVisible());
        QCOMPARE(QApplication::focusWidget(), field());
        // In the calendar's place, inside the window, not over the week view.
        const QRect calendar(frm->chnRili()->mapTo(frm.get(), QPoint(0, 0)),
                             frm->chnRili()->size());
        QVERIFY(panel->geometry().contains(calendar));
        QVERIFY(panel->geometry().right() < frm->pnlRight()->x());
        QVERIFY(frm->rect().contains(panel->geometry()));
        // A taller window gives the list the room.
        const int height = panel->height();
        frm->resize(frm->width(), frm->height() + 100);
        QCOMPARE(panel->height(), height + 100);

        QTest::keyClick(field(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        frm->popSysset()->findChild<QAction *>(u"N_Find"_qs)->trigger();
        QVERIFY(panel->isVisible());
    }

    void typingLists_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        const QString dec9 = u"2026-12-09 周三 冬月初一"_qs;
        const QString dec5 = u"2026-12-05 周六 十月廿七"_qs;
        const QString nov14 = u"2026-11-14 周六 十月初六"_qs;
        QTest::newRow("two characters, newest first")
            << u"银行"_qs << u"找到 3 天"_qs << QStringList{dec9, dec5, nov14};
        QTest::newRow("one character") << u"卡"_qs << u"找到 2 天"_qs << QStringList{dec9, nov14};
        QTest::newRow("latin, any case") << u"BANK"_qs << u"找到 1 天"_qs << QStringList{dec5};
        QTest::newRow("all words") << u"银行  alpha"_qs << u"找到 1 天"_qs << QStringList{nov14};
        QTest::newRow("nothing") << u"不存在"_qs << u"没有找到"_qs << QStringList{};
        QTest::newRow("blanks only") << u"   "_qs << QString() << QStringList{};
    }
    void typingLists()
    {
        QFETCH(QString, query);
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        frm->findPanel()->open();
        type(field(), query);
        QTRY_COMPARE(countLabel()->text(), count);
        QStringList shown;
        for (int i = 0; i < foundCount(); ++i)
            shown << foundRow(i).data().toString();
        QCOMPARE(shown, rows);
    }

    void snippetAroundTheMatch()
    {
        frm->findPanel()->open();
        type(field(), u"办卡"_qs);
        QTRY_COMPARE(foundCount(), 1);
        // The line of the match only, with where the match lies in it.
        const QModelIndex first = foundRow(0);
        const QString snippet = first.data(Qt::UserRole + 1).toString();
        QCOMPARE(snippet, u"下午去银行，再去一次银行办卡"_qs);
        QCOMPARE(
            snippet.mid(first.data(Qt::UserRole + 2).toInt(), first.data(Qt::UserRole + 3).toInt()),
            u"办卡"_qs);
    }

    // Enter opens the first day: the calendar moves there, the week loads, the cursor sits in
    // the day's box on the match. A Saturday's note is in the Saturday/Sunday box.
    void enterAndClickOpenTheDay()
    {
        frm->findPanel()->open();
        type(field(), u"银行"_qs);
        QTest::keyClick(field(), Qt::Key_Return); // before the list arrives: waits for it
        QTRY_COMPARE(shownDay(), QDate(2026, 12, 9));
        QCOMPARE(WeekList[0].DateKey, u"20261207"_qs);
        QCOMPARE(QApplication::focusWidget(), frm->redt(3));
        QCOMPARE(frm->redt(3)->textCursor().selectedText(), u"银行"_qs);
        QCOMPARE(frm->redt(3)->textCursor().selectionStart(), 8);

        const QRect second = list()->visualRect(foundRow(1));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(shownDay(), QDate(2026, 12, 5));
        QCOMPARE(QApplication::focusWidget(), frm->redt(6));
        QCOMPARE(frm->redt(6)->textCursor().selectedText(), u"银行"_qs);
        // The week was loaded through the calendar as after a click: typing is saved.
        type(frm->redt(6), u"X"_qs);
        QCOMPARE(notes->value(u"select ContentBak from tb_NewKQ where YearMonthStr = '20261205'"_qs)
                     .toString(),
                 u"周末 Bank 聚会\r\n还要去X"_qs);

        // Esc in the box closes the panel and leaves the text alone.
        QTest::keyClick(frm->redt(6), Qt::Key_Escape);
        QVERIFY(!frm->findPanel()->isVisible());
        QCOMPARE(frm->redt(6)->toPlainText(), u"周末 Bank 聚会\n还要去X"_qs);
    }

    void arrowKeysChooseTheRow()
    {
        frm->findPanel()->open();
        type(field(), u"银行"_qs);
        QTRY_COMPARE(foundCount(), 3);
        QTest::keyClick(field(), Qt::Key_Up); // stays on the first row
        QTest::keyClick(field(), Qt::Key_Down);
        QTest::keyClick(field(), Qt::Key_Down);
        QTest::keyClick(field(), Qt::Key_Down); // stays on the last row
        QCOMPARE(list()->currentIndex().row(), 2);
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(shownDay(), QDate(2026, 11, 14));
        QCOMPARE(QApplication::focusWidget(), frm->redt(6));
        QCOMPARE(frm->redt(6)->textCursor().selectedText(), u"银行"_qs);
    }

    // F3 walks every match: within the day first, then the next day; Shift+F3 walks back.
    void nextAndPreviousMatch()
    {
        frm->findPanel()->open();
        type(field(), u"银行"_qs);
        QTRY_COMPARE(foundCount(), 3);
        const auto at = [&] {
            QWidget *box = QApplication::focusWidget();
            for (int n = 1; n <= 6; ++n)
                if (frm->redt(n) == box)
                    return QStringLiteral("%1 redt%2 %3")
                        .arg(shownDay().toString(u"MMdd"_qs))
                        .arg(n)
                        .arg(frm->redt(n)->textCursor().selectionStart());
            return QStringLiteral("elsewhere");
        };
        QStringList walk;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
            walk << at();
        }
        QCOMPARE(walk, (QStringList{u"1209 redt3 8"_qs, u"1209 redt3 15"_qs, u"1205 redt6 14"_qs,
                                    u"1114 redt6 0"_qs, u"1209 redt3 8"_qs}));
        walk.clear();
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3, Qt::ShiftModifier);
            walk << at();
        }
        QCOMPARE(walk, (QStringList{u"1114 redt6 0"_qs, u"1205 redt6 14"_qs}));
    }

    // At the window's normal size the list shows eight days and more, each whole.
    void eightRowsAtTheNormalSize()
    {
        for (int day = 1; day <= 12; ++day)
            notes->addNote(QDate(2024, 3, day).toString(u"yyyyMMdd"_qs), u"每天散步"_qs);
        frm->findPanel()->open();
        type(field(), u"散步"_qs);
        QTRY_COMPARE(foundCount(), 12);
        const int shown = list()->viewport()->height();
        for (int i = 0; i < 8; ++i) {
            const QRect row = list()->visualRect(foundRow(i));
            QVERIFY2(row.top() >= 0 && row.bottom() < shown, qPrintable(QString::number(i)));
        }
    }

    // What was just typed into a box is found: the search runs after the save.
    void findsTheLatestText()
    {
        frm->chnRili()->setDateTime(ValueOfDate(QDate(2011, 6, 28)));
        frm->redt(2)->setFocus();
        type(frm->redt(2), u"刚写下的话"_qs);
        frm->findPanel()->open();
        type(field(), u"写下"_qs);
        QTRY_COMPARE(countLabel()->text(), u"找到 1 天"_qs);
        QCOMPARE(foundRow(0).data().toString().left(10), u"2011-06-28"_qs);

        // With the panel open, a change in a box updates the list.
        frm->redt(2)->setFocus();
        frm->redt(2)->selectAll();
        QTest::keyClick(frm->redt(2), Qt::Key_Delete);
        QTRY_COMPARE(countLabel()->text(), u"没有找到"_qs);
    }

    // The search connection can be let go on demand; the next search opens the file again.
    void releaseClosesTheSearchConnection()
    {
        frm->findPanel()->open();
        type(field(), u"银行"_qs);
        QTRY_COMPARE(foundCount(), 3);
        frm->findPanel()->releaseDatabase();
        type(field(), u" alpha"_qs);
        QTRY_COMPARE(countLabel()->text(), u"找到 1 天"_qs);
    }

    void databaseThatCannotBeOpened()
    {
        frm->findPanel()->setDatabase(notes->dir.filePath(u"missing.db"_qs));
        frm->findPanel()->open();
        type(field(), u"银行"_qs);
        QTRY_VERIFY(countLabel()->text().startsWith(u"无法查找："_qs));
        QCOMPARE(foundCount(), 0);
    }

private:
    QDate shownDay() const { return DateOfValue(frm->selectedDateTime()).value_or(QDate()); }
    QLineEdit *field() const { return frm->findChild<QLineEdit *>(u"edtFind"_qs); }
    QLabel *countLabel() const { return frm->findChild<QLabel *>(u"lblFindCount"_qs); }
    QListView *list() const { return frm->findChild<QListView *>(u"lstFound"_qs); }
    int foundCount() const { return list()->model()->rowCount(); }
    QModelIndex foundRow(int i) const { return list()->model()->index(i, 0); }

    std::unique_ptr<NotesFixture> notes;
    std::unique_ptr<TNoteStore> store;
    std::unique_ptr<TMainFrm> frm;
};

QTEST_MAIN(TstFindPanel)
#include "tst_findpanel.moc"
