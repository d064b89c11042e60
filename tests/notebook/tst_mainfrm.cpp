#include "chncalendar.h"
#include "datevalue.h"
#include "holidayfile.h"
#include "mainfrm.h"
#include "notebox.h"
#include "notescrollbar.h"
#include "notestore.h"
#include "rtfcodec.h"
#include "weeklist.h"

#include "fakeservices.h"
#include "formsize.h"
#include "memorystore.h"
#include "programfolder.h"
#include "textfile.h"
#include "windowtest.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <sqlite3.h>

namespace
{

double value(int y, int m, int d)
{
    return ValueOfDate(QDate(y, m, d));
}

// Every paragraph is shown and laid out.
bool wholeLaidOut(const QTextDocument &doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (!block.isVisible() || block.layout()->lineCount() == 0) return false;
    return true;
}

} // namespace

class TstMainFrm : public WindowTest
{
    Q_OBJECT
private slots:
    // The designed panel 594 x 445 and a larger one.
    void arrangeBoxes_data()
    {
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QList<int>>("lines");   // pnl_yearLine1, pnl_yearLine2, REdge, bottom
        QTest::addColumn<QList<int>>("band2");   // imgtitle_year2 top
        QTest::addColumn<QList<QRect>>("boxes"); // redt1 ... redt6
        QTest::newRow("designed") << QSize(594, 445) << QList<int>{197, 394, 591, 440}
                                  << QList<int>{215}
                                  << QList<QRect>{{3, 26, 196, 189},    {198, 26, 196, 189},
                                                  {395, 26, 192, 189},  {3, 241, 196, 199},
                                                  {198, 241, 196, 199}, {395, 241, 192, 199}};
        // (1000 - 4) div 3 = 332; (700 - 50) div 2 + 18 = 343; (1000 - 5) div 3 = 331.
        QTest::newRow("large") << QSize(1000, 700) << QList<int>{333, 666, 997, 695}
                               << QList<int>{343}
                               << QList<QRect>{{3, 26, 331, 317},    {334, 26, 331, 317},
                                               {667, 26, 327, 317},  {3, 369, 331, 326},
                                               {334, 369, 331, 326}, {667, 369, 327, 326}};
    }
    void arrangeBoxes()
    {
        QFETCH(QSize, panel);
        QFETCH(QList<int>, lines);
        QFETCH(QList<int>, band2);
        QFETCH(QList<QRect>, boxes);
        MemoryStore store;
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        frm.pnlRight()->resize(panel);
        frm.ArrangeBoxes();
        const auto x = [&](const char *name) {
            return frm.pnlRight()->findChild<QWidget *>(QLatin1String(name))->geometry();
        };
        QCOMPARE(x("pnl_yearLine0").x(), 2);
        QCOMPARE(x("pnl_yearLine1").x(), lines[0]);
        QCOMPARE(x("pnl_yearLine2").x(), lines[1]);
        QCOMPARE(x("pnl_yearLineREdge").x(), lines[2]);
        QCOMPARE(x("pnl_buttonline").y(), lines[3]);
        QCOMPARE(x("imgtitle_year2").y(), band2[0]);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(frm.redt(i + 1)->geometry(), boxes[i]);
            QCOMPARE(frm.redt(i + 1)->frameShape(), QFrame::NoFrame);
        }
        const QList<int> captionX{12, lines[0] + 10, lines[1] + 10};
        static const char *const names[6] = {"lblweek1", "lblweek2", "lblweek3",
                                             "lblweek4", "lblweek5", "lblweek67"};
        for (int i = 0; i < 6; ++i) {
            const QRect r = x(names[i]);
            QCOMPARE(r.x(), captionX[i % 3]);
            QCOMPARE(r.y(), i < 3 ? 7 : band2[0] + 8);
        }
    }

    void captionsAndLook()
    {
        MemoryStore store;
        TMainFrm frm(store, services);
        const QStringList expected{u"周 一"_qs, u"周 二"_qs, u"周 三"_qs,
                                   u"周 四"_qs, u"周 五"_qs, u"周 六/日"_qs};
        const QStringList names{"lblweek1", "lblweek2", "lblweek3",
                                "lblweek4", "lblweek5", "lblweek67"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(frm.findChild<QLabel *>(names[i])->text(), expected[i]);
        QCOMPARE(frm.windowTitle(), u"KQ桌面记事"_qs);
        TNoteBox *box = frm.redt(3);
        QCOMPARE(box->font().pixelSize(), 15);
        // 宋体 must reach a Simplified Chinese face, never DejaVu or a Japanese one.
        QCOMPARE(QFontInfo(box->font()).family(), u"Noto Serif CJK SC"_qs);
        QVERIFY(frm.redt(1)->keepSelectionVisible());
        QVERIFY(frm.redt(6)->keepSelectionVisible());
        QVERIFY(!frm.redt(2)->keepSelectionVisible());
        QCOMPARE(DateCaption(QDate(2011, 6, 29)), u"今天是 2011年6月29日(三)"_qs);
        QCOMPARE(DateCaption(QDate(2011, 7, 3)), u"今天是 2011年7月3日(日)"_qs);
    }

    // Each caption names its day: date, lunar day (or month on its first day), festival and
    // 休/班; the weekend box its two dates. A week across a year's end gives the years, and
    // today's caption is bold.
    void weekCaptions_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("todayBox"); // -1: today is another week
        QTest::newRow("new lunar month and a festival")
            << QDate(2011, 6, 29) << QDate(2011, 6, 29)
            << QStringList{u"周一 6月27日 廿六"_qs,       u"周二 6月28日 廿七"_qs,
                           u"周三 6月29日 廿八"_qs,       u"周四 6月30日 廿九"_qs,
                           u"周五 7月1日 六月 建党节"_qs, u"周六 7月2日 / 周日 7月3日"_qs}
            << 2;
        QTest::newRow("days off, today on Sunday")
            << QDate(2026, 9, 28) << QDate(2026, 10, 4)
            << QStringList{u"周一 9月28日 十八"_qs,    u"周二 9月29日 十九"_qs,
                           u"周三 9月30日 二十"_qs,    u"周四 10月1日 廿一 国庆节 休"_qs,
                           u"周五 10月2日 廿二 休"_qs, u"周六 10月3日 休 / 周日 10月4日 休"_qs}
            << 5;
        QTest::newRow("across the year's end")
            << QDate(2027, 1, 3) << QDate(2027, 1, 11)
            << QStringList{u"周一 2026年12月28日 二十"_qs,
                           u"周二 2026年12月29日 廿一"_qs,
                           u"周三 2026年12月30日 廿二"_qs,
                           u"周四 2026年12月31日 廿三"_qs,
                           u"周五 2027年1月1日 廿四 元旦节"_qs,
                           u"周六 2027年1月2日 / 周日 2027年1月3日"_qs}
            << -1;
    }
    void weekCaptions()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, today);
        QFETCH(QStringList, captions);
        QFETCH(int, todayBox);
        MemoryStore store;
        FakeServices clocked;
        clocked.clock = QDateTime(today, QTime(8, 0));
        TMainFrm frm(store, clocked);
        frm.LoadWeekNotes(ValueOfDate(day));
        static const char *const names[6] = {"lblweek1", "lblweek2", "lblweek3",
                                             "lblweek4", "lblweek5", "lblweek67"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(frm.pnlRight()->caption(i), captions[i]);
            auto *label = frm.findChild<QLabel *>(QLatin1String(names[i]));
            // What does not fit the column is cut with an ellipsis; the tooltip has the whole day.
            QVERIFY(label->text() == captions[i] || label->text().endsWith(QChar(0x2026)));
            QVERIFY(label->x() + label->width() <= frm.redt(i + 1)->geometry().right());
            QVERIFY(label->toolTip().contains(u"农历"_qs));
            QCOMPARE(label->styleSheet().contains(u"bold"_qs), i == todayBox);
        }
    }

    // Names of the day (birthdays, anniversaries) take a second caption line; the band of that
    // row grows for it and its boxes move down, and the other row keeps its place.
    void dayNotesLine()
    {
        MemoryStore store;
        TMainFrm frm(store, services);
        frm.pnlRight()->resize(594, 445);
        frm.LoadWeekNotes(value(2011, 6, 29));
        const QRect before = frm.redt(5)->geometry();
        const QRect top = frm.redt(2)->geometry();
        frm.pnlRight()->setDayNotes(4, u"妈妈生日"_qs);
        auto *names = frm.findChild<QLabel *>(QStringLiteral("lblDayNotes5"));
        QVERIFY(names->isVisibleTo(&frm));
        QCOMPARE(names->text(), u"妈妈生日"_qs);
        QVERIFY(names->geometry().bottom() < frm.redt(5)->geometry().top());
        QVERIFY(names->geometry().top() > frm.findChild<QLabel *>("lblweek5")->geometry().top());
        QCOMPARE(frm.redt(5)->geometry().top(), before.top() + 14);
        QCOMPARE(frm.redt(5)->geometry().bottom(), before.bottom());
        QCOMPARE(frm.redt(2)->geometry(), top);
        frm.pnlRight()->setDayNotes(4, QString());
        QVERIFY(!names->isVisibleTo(&frm));
        QCOMPARE(frm.redt(5)->geometry(), before);
    }

    // Another day of the same week keeps the boxes, their text and their undo steps and reads
    // nothing; another week is read afresh, with nothing left to undo.
    void sameWeekKeepsTheBoxes_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("sameWeek");
        QTest::newRow("Monday") << QDate(2011, 6, 27) << true;
        QTest::newRow("Sunday") << QDate(2011, 7, 3) << true;
        QTest::newRow("next Monday") << QDate(2011, 7, 4) << false;
    }
    void sameWeekKeepsTheBoxes()
    {
        QFETCH(QDate, day);
        QFETCH(bool, sameWeek);
        MemoryStore store;
        store.notes["20110706"] = "next";
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        TNoteBox *box = frm.redt(3);
        box->setFocus();
        QTest::keyClicks(box, "ab");
        QCOMPARE(store.plain.value(u"20110629"_qs), u"ab"_qs);
        const int reads = store.reads;
        // As a click on the calendar does: it takes the focus, then changes the date.
        frm.chnRili()->setFocus();
        frm.chnRili()->setDateTime(ValueOfDate(day));
        QCOMPARE(store.reads, sameWeek ? reads : reads + 6);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->toPlainText(), sameWeek ? QString() : u"next"_qs);
        if (sameWeek) {
            QCOMPARE(store.plain.value(u"20110629"_qs), QString());
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(box->toPlainText(), u"ab"_qs);
        }
    }

    void markSelectedDay_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<int>("column"); // -1: hidden
        QTest::addColumn<bool>("topRow");
        QTest::newRow("Monday") << value(2011, 6, 27) << 0 << true;
        QTest::newRow("Wednesday") << value(2011, 6, 29) << 2 << true;
        QTest::newRow("Thursday") << value(2011, 6, 30) << 0 << false;
        QTest::newRow("Saturday") << value(2011, 7, 2) << 2 << false;
        QTest::newRow("Sunday marks 六/日") << value(2011, 7, 3) << 2 << false;
        QTest::newRow("other week") << value(2011, 7, 4) << -1 << false;
    }
    void markSelectedDay()
    {
        QFETCH(double, date);
        QFETCH(int, column);
        QFETCH(bool, topRow);
        MemoryStore store;
        TMainFrm frm(store, services);
        frm.pnlRight()->resize(594, 445);
        frm.ArrangeBoxes();
        frm.LoadWeekNotes(value(2011, 6, 29));
        frm.MarkSelectedDay(date);
        auto *band = frm.pnlRight()->findChild<QWidget *>("imgSelColor");
        QCOMPARE(band->isVisibleTo(&frm), column >= 0);
        if (column < 0) return;
        const QList<QRect> expected{{3, 0, 193, 26}, {198, 0, 195, 26}, {395, 0, 195, 26}};
        QRect r = expected[column];
        if (!topRow) r.moveTop(215);
        QCOMPARE(band->geometry(), r);
    }

    // Part-way failure: later boxes are emptied, saving stays off until a good load.
    void loadFailurePartWay()
    {
        MemoryStore store;
        store.notes["20110704"] = "old Monday";
        for (int d = 4; d <= 9; ++d)
            store.notes[QStringLiteral("201107%1").arg(d, 2, 10, QChar('0'))] = "old week";
        store.notes["20110627"] = "Monday";
        store.notes["20110628"] = "Tuesday";
        store.failingKeys << "20110629";
        TMainFrm frm(store, services);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QVERIFY(frm.shown());
        frm.LoadWeekNotes(value(2011, 7, 5));
        QCOMPARE(frm.redt(3)->toPlainText(), u"old week"_qs);

        frm.LoadWeekNotes(value(2011, 6, 29));
        QVERIFY(frm.loadFailed());
        QCOMPARE(frm.redt(1)->toPlainText(), u"Monday"_qs);
        QCOMPARE(frm.redt(2)->toPlainText(), u"Tuesday"_qs);
        for (int n = 3; n <= 6; ++n)
            QCOMPARE(frm.redt(n)->toPlainText(), QString());
        QCOMPARE(frm.storeNotice(), u"加载失败：读写磁盘出错。"_qs);
        QVERIFY(frm.findChild<QLabel *>("lblStoreNotice")->isVisible());

        // Nothing can be typed that would not be saved, and no trigger saves.
        frm.redt(1)->setFocus();
        QTest::keyClicks(frm.redt(1), "x");
        frm.redt(2)->setFocus();
        QCOMPARE(frm.redt(1)->toPlainText(), u"Monday"_qs);
        QCOMPARE(store.saves, 0);

        store.failingKeys.clear();
        frm.LoadWeekNotes(value(2011, 6, 29));
        QVERIFY(!frm.loadFailed());
        QCOMPARE(frm.storeNotice(), QString());
        QTest::keyClicks(frm.redt(2), "!");
        QCOMPARE(store.saves, 1);
        QCOMPARE(store.plain.value("20110628"), u"!Tuesday"_qs);
    }

    // The calendar already holds now from its construction and may see no change when the
    // creation sets it again; the week is loaded all the same, so that typing is saved.
    void createLoadsTheWeekWhenTheCalendarStaysSilent()
    {
        MemoryStore store;
        TMainFrm frm(store, services);
        frm.chnRili()->blockSignals(true);
        QVERIFY(frm.FormCreate());
        frm.chnRili()->blockSignals(false);
        QCOMPARE(store.reads, 6);
        QVERIFY(frm.notesReady());
        TWeekList now;
        BuildWeek(now, frm.selectedDateTime());
        QCOMPARE(WeekList[0].DateKey, now[0].DateKey);
    }

    // The calendar sets the clock's time again at its first show. The week read at creation
    // is the one shown, unless the day has moved into another week by then; a day begun
    // within the week moves today's caption and its selection band only.
    void showReadsTheWeekOnce_data()
    {
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QDateTime>("shown");
        QTest::addColumn<int>("todayBox");
        const QDateTime wednesday(QDate(2011, 6, 29), QTime(9, 0));
        QTest::newRow("same moment") << wednesday << wednesday << 2;
        QTest::newRow("a minute later") << wednesday << wednesday.addSecs(60) << 2;
        QTest::newRow("after midnight") << QDateTime(QDate(2011, 6, 29), QTime(23, 59, 59))
                                        << QDateTime(QDate(2011, 6, 30), QTime(0, 0, 1)) << 3;
        QTest::newRow("after Sunday's midnight")
            << QDateTime(QDate(2011, 7, 3), QTime(23, 59, 59))
            << QDateTime(QDate(2011, 7, 4), QTime(0, 0, 1)) << 0;
    }
    void showReadsTheWeekOnce()
    {
        QFETCH(QDateTime, created);
        QFETCH(QDateTime, shown);
        QFETCH(int, todayBox);
        MemoryStore store;
        store.notes["20110627"] = "Monday";
        store.notes["20110704"] = "next Monday";
        FakeServices clocked;
        clocked.clock = created;
        TMainFrm frm(store, clocked);
        QVERIFY(frm.FormCreate());
        QCOMPARE(store.reads, 6);
        QTextDocument *const read = frm.redt(1)->document();
        clocked.clock = shown;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        const bool otherWeek = shown.date().weekNumber() != created.date().weekNumber();
        QCOMPARE(store.reads, otherWeek ? 12 : 6);
        QCOMPARE(frm.redt(1)->document() == read, !otherWeek);
        QCOMPARE(frm.redt(1)->toPlainText(), otherWeek ? u"next Monday"_qs : u"Monday"_qs);
        static const char *const names[6] = {"lblweek1", "lblweek2", "lblweek3",
                                             "lblweek4", "lblweek5", "lblweek67"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(
                frm.findChild<QLabel *>(QLatin1String(names[i]))->styleSheet().contains(u"bold"_qs),
                i == todayBox);
        auto *band = frm.pnlRight()->findChild<QWidget *>("imgSelColor");
        QVERIFY(band->isVisible());
        QCOMPARE(band->x(), frm.redt(todayBox + 1)->x());
    }

    // A box not yet shown lays its note out at its own width, beside the scroll bar exactly
    // when the text is taller than the box, and keeps that at the show.
    void noteLaidOutAtTheBoxWidth_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short") << QByteArray("一行") << false;
        QTest::newRow("many short lines") << QByteArray("一行\r\n").repeated(40) << true;
        QTest::newRow("one long paragraph") << QByteArray("很长的一段").repeated(120) << true;
        QTest::newRow("lines that just fit") << QByteArray("一行\r\n").repeated(5) << false;
    }
    void noteLaidOutAtTheBoxWidth()
    {
        QFETCH(QByteArray, note);
        QFETCH(bool, scrolls);
        const auto check = [scrolls](TNoteBox *box) {
            QCOMPARE(box->verticalScrollBar()->maximum() > 0, scrolls);
            QCOMPARE(box->verticalScrollBar()->isVisibleTo(box), scrolls);
            QCOMPARE(qRound(box->document()->pageSize().width()), box->viewport()->width());
            QCOMPARE(box->viewport()->width(),
                     box->width() - (scrolls ? box->verticalScrollBar()->width() : 0));
        };
        // The week's box takes its note at the window's restored size, which it keeps at the
        // show.
        MemoryStore store;
        store.notes["20110629"] = note;
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        check(frm.redt(3));
        QSignalSpy relaid(frm.redt(3)->document()->documentLayout(),
                          &QAbstractTextDocumentLayout::update);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QTRY_VERIFY(wholeLaidOut(*frm.redt(3)->document()));
        check(frm.redt(3));
        // Only the paragraphs left for after the first paint are laid out after it.
        for (const QList<QVariant> &update : relaid)
            QVERIFY(update.at(0).toRectF().top() > 0);

        // A box alone, whose size does not change at the show.
        QTextDocument doc; // outlives the box that shows it
        QWidget window;
        window.resize(200, 200);
        auto *box = new TNoteBox(&window);
        box->setGeometry(0, 0, 196, 190);
        doc.setDefaultFont(box->document()->defaultFont());
        Rtf::read(note, doc);
        box->showDocument(&doc);
        check(box);
        QSignalSpy layouts(doc.documentLayout(), &QAbstractTextDocumentLayout::update);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(wholeLaidOut(doc));
        check(box);
        for (const QList<QVariant> &update : layouts)
            QVERIFY(update.at(0).toRectF().top() > 0);
    }

    // Before its first paint a box lays out only the paragraphs it can show; the rest follow
    // right after that paint, or at once when the box is used first. The text is whole, and
    // nothing is saved for it.
    void longNoteShowsItsTopFirst_data()
    {
        QTest::addColumn<QString>("paragraph"); // %1: its number
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("laidOutWhole"); // before the first paint
        const QString line = u"第%1行，记事 note"_qs;
        QTest::newRow("first paint") << line << u"paint"_qs << false;
        QTest::newRow("key") << line << u"key"_qs << false;
        QTest::newRow("wheel") << line << u"wheel"_qs << false;
        QTest::newRow("scroll bar") << line << u"bar"_qs << false;
        QTest::newRow("taller") << line << u"taller"_qs << false;
        QTest::newRow("first paint, paragraphs of lines")
            << u"第%1段，今天上午整理项目文档，准备下周的演示材料，下午联系客户确认订单"_qs
            << u"paint"_qs << false;
        // Narrower than the estimate of their lines (zero-width spaces count as half a
        // character): the box would be short of text.
        QTest::newRow("first paint, narrow paragraphs")
            << QString(u"%1 记事"_qs + QString(40, QChar(0x200B))) << u"paint"_qs << true;
    }
    void longNoteShowsItsTopFirst()
    {
        QFETCH(QString, paragraph);
        QFETCH(QString, use);
        QFETCH(bool, laidOutWhole);
        QByteArray note;
        for (int i = 1; i <= 60; ++i)
            note += (paragraph.arg(i) + u"\r\n"_qs).toUtf8();
        MemoryStore store;
        store.notes["20110629"] = note;
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        TNoteBox *box = frm.redt(3);
        QTextDocument *doc = box->document();
        TNoteBox whole;
        whole.loadDocument(note);
        QCOMPARE(doc->toPlainText(), whole.toPlainText());
        QCOMPARE(box->saveDocument(), whole.saveDocument());
        QCOMPARE(wholeLaidOut(*doc), laidOutWhole);
        // What is laid out fills the box.
        QVERIFY(doc->size().height() > box->viewport()->height());
        QVERIFY(box->verticalScrollBar()->isVisibleTo(box));

        if (use == u"paint") {
            // The first paint draws what the whole note draws there.
            const QImage first = box->viewport()->grab().toImage();
            QTRY_VERIFY(wholeLaidOut(*doc));
            QCOMPARE(box->viewport()->grab().toImage(), first);
            frm.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frm));
        } else {
            if (use == u"key") {
                QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
                QCOMPARE(box->textCursor().position(), doc->characterCount() - 1);
            } else if (use == u"wheel") {
                QWheelEvent wheel(QPointF(10, 10), box->viewport()->mapToGlobal(QPointF(10, 10)),
                                  {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(box->viewport(), &wheel);
            } else if (use == u"bar") {
                box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
            } else {
                box->resize(box->width(), box->height() + 100);
                box->settleGeometry();
            }
            QVERIFY(wholeLaidOut(*doc));
        }
        // As tall as the note laid out in one go at the same width.
        std::unique_ptr<QTextDocument> ref(doc->clone());
        ref->setDefaultTextOption(doc->defaultTextOption());
        ref->setPageSize(doc->pageSize());
        QVERIFY(doc->size().height() >= 60 * QFontMetricsF(doc->defaultFont()).height());
        QCOMPARE(doc->size().height(), ref->size().height());
        QCOMPARE(box->saveDocument(), whole.saveDocument());
        QCOMPARE(store.saves, 0);
    }

    // A note written in a face the table does not name, stored and read again at a later
    // start, still gets the Simplified Chinese face for its Chinese text.
    void storedFamilyKeepsChineseFallback()
    {
        const QString family = QStringLiteral("Qq Stored Face");
        QVERIFY(QFont::substitutes(family).isEmpty());
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextCharFormat format;
        format.setFontFamilies({family});
        cursor.insertText(QStringLiteral("记事 note"), format);
        MemoryStore store;
        store.notes["20110629"] = Rtf::write(doc);
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        QTextCursor at(frm.redt(3)->document());
        at.setPosition(1);
        QCOMPARE(at.charFormat().fontFamilies().toStringList().value(0), family);
        QCOMPARE(QFont::substitutes(family).value(0), QStringLiteral("noto sans cjk sc"));
    }

    // A box keeps its paragraphs' glyphs between paints: after edits in place, new paragraphs
    // and removals it draws what a box that read the result afresh draws.
    void editedNoteDrawsWhatItHolds()
    {
        QTextDocument doc; // outlives the box that shows it
        QWidget window;
        window.resize(420, 220);
        auto *edited = new TNoteBox(&window);
        auto *fresh = new TNoteBox(&window);
        edited->setGeometry(0, 0, 200, 200);
        fresh->setGeometry(210, 0, 200, 200);
        doc.setDefaultFont(edited->document()->defaultFont());
        Rtf::read(QByteArray("第一行 first\r\n第二行 second\r\n第三行"), doc);
        edited->showDocument(&doc);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edited->grab(); // laid out and drawn once before the edits

        QTextCursor cursor(&doc);
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral("，加长"));
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("新的一段 new"));
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("末尾"));
        fresh->loadDocument(edited->saveDocument());
        QCOMPARE(fresh->toPlainText(), doc.toPlainText());
        edited->setTextCursor(QTextCursor(&doc));
        for (TNoteBox *box : {edited, fresh})
            box->setCursorWidth(0); // the focused one would show its caret
        QCOMPARE(edited->viewport()->grab().toImage(), fresh->viewport()->grab().toImage());
    }

    // The boxes' bars are drawn where the style places their parts, so that what is seen is
    // what a click hits.
    void scrollBarDrawsTheStylesParts()
    {
        MemoryStore store;
        store.notes["20110629"] = QByteArray("一行\r\n").repeated(60);
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QScrollBar *bar = frm.redt(3)->verticalScrollBar();
        QVERIFY(qobject_cast<TNoteScrollBar *>(bar));
        QVERIFY(qobject_cast<TNoteScrollBar *>(frm.redt(3)->horizontalScrollBar()));
        QVERIFY(bar->isVisible());
        bar->setValue(bar->maximum() / 2);
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        opt.pageStep = bar->pageStep();
        opt.singleStep = bar->singleStep();
        opt.subControls = QStyle::SC_All;
        const auto part = [&](QStyle::SubControl control) {
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, control, bar);
        };
        const QImage image = bar->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const auto at = [&](QPoint p) { return QColor(image.pixel(p * scale)); };
        const QRect slider = part(QStyle::SC_ScrollBarSlider);
        QVERIFY(slider.height() > 4);
        QCOMPARE(at(slider.center()), TNoteScrollBar::sliderColor(false, false));
        QCOMPARE(at(QPoint(slider.center().x(), slider.top() - 2)), TNoteScrollBar::grooveColor());
        QCOMPARE(at(QPoint(slider.center().x(), slider.bottom() + 2)),
                 TNoteScrollBar::grooveColor());
        // Each arrow's triangle lies in its button.
        for (const QStyle::SubControl control :
             {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect button = part(control);
            QVERIFY(!button.isEmpty());
            int arrow = 0;
            for (int y = button.top(); y <= button.bottom(); ++y)
                for (int x = button.left(); x <= button.right(); ++x)
                    arrow += at(QPoint(x, y)) == TNoteScrollBar::arrowColor(true);
            QVERIFY2(arrow >= 3, qPrintable(QString::number(arrow)));
        }
        // A pressed slider is darker.
        QTest::mousePress(bar, Qt::LeftButton, {}, slider.center());
        const QImage pressed = bar->grab().toImage();
        QCOMPARE(QColor(pressed.pixel(slider.center() * scale)),
                 TNoteScrollBar::sliderColor(false, true));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, slider.center());

        // A bar hidden while an arrow is held comes back unpressed: no release reaches it.
        const QRect down = part(QStyle::SC_ScrollBarAddLine);
        const QPoint corner(down.right() - 1, down.top() + 1);
        QTest::mousePress(bar, Qt::LeftButton, {}, down.center());
        QVERIFY(QColor(bar->grab().toImage().pixel(corner * scale)) !=
                TNoteScrollBar::grooveColor());
        bar->hide();
        bar->show();
        QCOMPARE(QColor(bar->grab().toImage().pixel(corner * scale)),
                 TNoteScrollBar::grooveColor());
    }

    // The user's holiday file is read before the first month and its bad line told in the
    // notice line; the marks setting is a file of one value, written when the item is chosen.
    void workdayMarksSetting()
    {
        const QString holidays = folder.filePath(QStringLiteral("Data/holidays.txt"));
        const QString setting = folder.filePath(QStringLiteral("Data/WorkdayMarks.ini"));
        const auto write = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(holidays, "2024-10-13\t休\t国庆节\n2024-10-14\tx\t国庆节\n");
        write(setting, "0\r\n");
        struct Cleanup {
            QStringList files;
            ~Cleanup()
            {
                for (const QString &file : files)
                    QFile::remove(file);
                LoadHolidayFile({}); // the compiled-in table for the tests after this one
            }
        } cleanup{{holidays, setting}};

        MemoryStore store;
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        QAction *item = frm.popSysset()->findChild<QAction *>(QStringLiteral("N_WorkdayMarks"));
        QVERIFY(item && item->isCheckable());
        QVERIFY(!item->isChecked());
        QVERIFY(!frm.chnRili()->ShowWorkdayMarks());
        QCOMPARE(frm.storeNotice(), u"holidays.txt 第2行：日期之后应为“休”或“班”"_qs);
        // One line, however narrow the room beside the tools.
        const auto *notice = frm.findChild<QLabel *>(QStringLiteral("lblStoreNotice"));
        QVERIFY(notice);
        QVERIFY(notice->height() <= notice->fontMetrics().height() + 2);
        QVERIFY(notice->toolTip().contains(u"第2行"_qs));
        // Fixed while the window is open, the notice goes.
        write(holidays, "2024-10-13\t休\t国庆节\n2024-10-14\t休\t国庆节\n");
        QTRY_COMPARE_WITH_TIMEOUT(frm.storeNotice(), QString(), 5000);

        item->trigger();
        QVERIFY(frm.chnRili()->ShowWorkdayMarks());
        QCOMPARE(TextFile::readLines(setting), std::optional<QStringList>(QStringList{u"1"_qs}));
        frm.chnRili()->setDateTime(ValueOfDate(QDate(2024, 10, 13)));
        QCOMPARE(frm.chnRili()->Cell(15).Mark, TDayMark::DayOff); // from the user's file
        QCOMPARE(frm.chnRili()->Cell(3).Mark, TDayMark::None);    // 2024 replaced whole
    }

    // The change event fires on the box's own loads, the focus-leave event only when the
    // focus goes to another control; both reach the session's save, which its guard gates.
    void boxEvents()
    {
        MemoryStore store;
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        QSignalSpy changed(frm.redt(2), &QTextEdit::textChanged);
        QSignalSpy exited(frm.redt(2), &TNoteBox::exited);
        frm.LoadWeekNotes(value(2011, 6, 29));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(store.saves, 0); // loads never save
        QTest::keyClicks(frm.redt(2), "ab");
        QCOMPARE(store.saves, 0); // not before the first show

        frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        frm.redt(2)->setFocus();
        const int saves = store.saves;
        QTest::keyClicks(frm.redt(2), "c");
        QCOMPARE(store.saves, saves + 1);
        frm.redt(5)->setFocus(Qt::TabFocusReason);
        QCOMPARE(exited.count(), 1);
        QCOMPARE(store.saves, saves + 2);
        // Leaving the window is no focus-leave of the box.
        frm.redt(2)->setFocus(Qt::MouseFocusReason);
        QVERIFY(frm.redt(2)->hasFocus());
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!frm.redt(2)->hasFocus());
        QCOMPARE(exited.count(), 1);

        // Lines are joined by CR LF in the plain text.
        QTest::keyClick(frm.redt(5), Qt::Key_Return);
        QTest::keyClicks(frm.redt(5), "z");
        QCOMPARE(frm.redt(5)->plainTextCrLf(), u"\r\nz"_qs);
    }

    void selectionHiddenWhenUnfocused_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("keeps");
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("redt%d", n) << n << (n == 1 || n == 6);
    }
    void selectionHiddenWhenUnfocused()
    {
        QFETCH(int, n);
        QFETCH(bool, keeps);
        MemoryStore store;
        TMainFrm frm(store, services);
        frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        TNoteBox *box = frm.redt(n);
        box->setPlainText("selected text");
        box->setFocus();
        box->selectAll();
        frm.redt(n == 4 ? 3 : 4)->setFocus();
        // Only redt1 and redt6 keep showing their selection; the others show it while focused.
        QCOMPARE(box->textCursor().hasSelection(), keeps);
        box->setFocus(Qt::TabFocusReason);
        QCOMPARE(box->textCursor().selectedText(), u"selected text"_qs);
    }

    // The focused box has a line in the caption band's colour along its top; the others none.
    void focusCue()
    {
        MemoryStore store;
        TMainFrm frm(store, services);
        frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        const QColor cue = frm.redt(3)->focusCueColor();
        QVERIFY(cue.isValid());
        QVERIFY(cue != frm.redt(3)->backgroundColor());
        const auto topLine = [](TNoteBox *box) {
            const QImage image = box->viewport()->grab().toImage();
            return image.pixelColor(image.width() / 2, 0);
        };
        frm.redt(3)->setFocus();
        QCOMPARE(topLine(frm.redt(3)), cue);
        QVERIFY(topLine(frm.redt(2)) != cue);
        frm.redt(2)->setFocus();
        QVERIFY(topLine(frm.redt(3)) != cue);
        QCOMPARE(topLine(frm.redt(2)), cue);
        // Its caption is filled as well, so the focused day reads from across the window.
        const auto captionFill = [&frm](const char *name) {
            const QImage image = frm.findChild<QLabel *>(QLatin1String(name))->grab().toImage();
            return image.pixelColor(1, image.height() / 2);
        };
        QCOMPARE(captionFill("lblweek2"), QColor(40, 72, 128));
        QVERIFY(captionFill("lblweek3") != QColor(40, 72, 128));
        frm.redt(6)->setFocus();
        QCOMPARE(captionFill("lblweek67"), QColor(40, 72, 128));
        QVERIFY(captionFill("lblweek2") != QColor(40, 72, 128));
    }

    // Tab and Shift+Tab go round the boxes in their order; Ctrl+Tab types a tab.
    void tabKeys()
    {
        MemoryStore store;
        TMainFrm frm(store, services);
        QVERIFY(frm.FormCreate());
        frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        frm.redt(1)->setFocus();
        for (int n : {2, 3, 4, 5, 6, 1}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), frm.redt(n));
        }
        for (int n : {6, 5, 4, 3, 2, 1}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), frm.redt(n));
        }
        for (int n = 1; n <= 6; ++n)
            QVERIFY2(!frm.redt(n)->toPlainText().contains(u'\t'), "Tab typed into a box");
        QTest::keyClicks(frm.redt(1), "a");
        QTest::keyClick(frm.redt(1), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(frm.redt(1), "b");
        QCOMPARE(frm.redt(1)->toPlainText(), u"a\tb"_qs);
        QCOMPARE(QApplication::focusWidget(), frm.redt(1));
    }

    // Screens given by the services: double density on 1920 x 1080 (960 x 540 logical, no
    // panel reported), and a 1280 x 1024 screen with a panel.
    void placement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<QSize>("minimum");
        const QRect x2(0, 0, 960, 540);
        const QRect big(0, 0, 1280, 1024), bigArea(0, 0, 1280, 984);
        QTest::newRow("x2, no file: centred, minimum shrunk")
            << x2 << x2 << QStringList() << QRect(27, 0, 906, 510) << QSize(906, 510);
        QTest::newRow("x2, stored top above the screen")
            << x2 << x2 << QStringList{"1", "913", "530", "23", "-15", "7"}
            << QRect(23, 0, 913, 510) << QSize(906, 510);
        QTest::newRow("panel, stored beyond the bottom right")
            << big << bigArea << QStringList{"1", "1000", "700", "900", "600", "7"}
            << QRect(280, 284, 1000, 700) << QSize(906, 540);
        QTest::newRow("panel, stored on a screen gone")
            << big << bigArea << QStringList{"1", "1000", "700", "3000", "20", "7"}
            << QRect(280, 20, 1000, 700) << QSize(906, 540);
        QTest::newRow("panel, no file")
            << big << bigArea << QStringList() << QRect(187, 222, 906, 540) << QSize(906, 540);
    }
    void placement()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QStringList, file);
        QFETCH(QRect, expected);
        QFETCH(QSize, minimum);
        QFile::remove(FormSize::path());
        if (!file.isEmpty()) QVERIFY(TextFile::writeLines(FormSize::path(), file));
        FakeServices screens;
        screens.clock = services.clock;
        screens.screen = screen;
        screens.available = available;
        screens.screens = QList<QRect>{screen};
        screens.availableAreas = QList<QRect>{available};
        MemoryStore store;
        TMainFrm frm(store, screens);
        QVERIFY(frm.FormCreate());
        QVERIFY(screens.texts().isEmpty());
        QCOMPARE(frm.minimumSize(), minimum);
        QCOMPARE(frm.geometry(), expected);

        // A window dragged off the screen is saved where it will be whole again.
        frm.move(-500, -300);
        frm.closeClick();
        QCOMPARE(screens.quits, 1);
        const FormSize::Contents saved = FormSize::read();
        QCOMPARE(saved.values.mid(1), (QList<int>{expected.width(), expected.height(), 0, 0}));
        QFile::remove(FormSize::path());
    }
};

QTEST_MAIN(TstMainFrm)
#include "tst_mainfrm.moc"
