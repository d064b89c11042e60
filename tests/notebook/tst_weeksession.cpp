// The week apart from any window: loads, saves, moves within and between weeks, and what a
// failed save leaves to the user.

#include "datevalue.h"
#include "notestore.h"
#include "rtfcodec.h"
#include "weeklist.h"
#include "weeksession.h"

#include "fakeservices.h"
#include "memorystore.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace
{

double value(int y, int m, int d)
{
    return ValueOfDate(QDate(y, m, d));
}

void type(QTextDocument *doc, const QString &text)
{
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

} // namespace

class TstWeekSession : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        services = std::make_unique<FakeServices>();
        services->clock = QDateTime(QDate(2011, 6, 29), QTime(9, 0));
        store = std::make_unique<MemoryStore>();
        store->notes["20110629"] = Rtf::write(QTextDocument(QStringLiteral("周三")));
        session = std::make_unique<WeekSession>(*store, *services);
        session->load(value(2011, 6, 29));
        session->setActive(true);
    }
    void cleanup()
    {
        session.reset();
        store.reset();
        services.reset();
    }

    // Typing is saved at once under the day's key, Sunday under Saturday's; nothing is saved
    // before the session is active or after a failed load.
    void typingIsSaved_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("key");
        QTest::newRow("Wednesday") << 2 << "20110629";
        QTest::newRow("weekend") << 5 << "20110702";
    }
    void typingIsSaved()
    {
        QFETCH(int, slot);
        QFETCH(QString, key);
        session->setActive(false);
        type(session->document(slot), QStringLiteral("早"));
        QVERIFY(store->plain.isEmpty());
        session->setActive(true);
        type(session->document(slot), QStringLiteral("记"));
        QCOMPARE(store->plain.value(key), session->document(slot)->toPlainText());
        QVERIFY(store->plain.value(key).endsWith(u"早记"_qs));
    }

    // The box that holds a day: Sunday's note is in the weekend box; other weeks have none.
    void slotOfDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("slot");
        QTest::newRow("Monday") << QDate(2011, 6, 27) << 0;
        QTest::newRow("Saturday") << QDate(2011, 7, 2) << 5;
        QTest::newRow("Sunday") << QDate(2011, 7, 3) << 5;
        QTest::newRow("Sunday before") << QDate(2011, 6, 26) << -1;
        QTest::newRow("Monday after") << QDate(2011, 7, 4) << -1;
    }
    void slotOfDay()
    {
        QFETCH(QDate, day);
        QFETCH(int, slot);
        QCOMPARE(session->slotOf(day), slot);
    }

    // Another day of the same week keeps the documents, their text and their undo steps and
    // reads nothing; another week loads afresh.
    void moveTo_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<bool>("sameWeek");
        QTest::newRow("Monday of the week") << value(2011, 6, 27) << true;
        QTest::newRow("Sunday of the week") << value(2011, 7, 3) << true;
        QTest::newRow("Monday after") << value(2011, 7, 4) << false;
        QTest::newRow("Sunday before") << value(2011, 6, 26) << false;
    }
    void moveTo()
    {
        QFETCH(double, date);
        QFETCH(bool, sameWeek);
        QTextDocument *doc = session->document(2);
        type(doc, QStringLiteral("一"));
        const int reads = store->reads;
        QSignalSpy loaded(session.get(), &WeekSession::weekLoaded);
        QCOMPARE(session->moveTo(date),
                 sameWeek ? WeekSession::Move::SameWeek : WeekSession::Move::Loaded);
        QCOMPARE(session->shownDate(), date);
        QCOMPARE(loaded.size(), sameWeek ? 0 : 1);
        QCOMPARE(store->reads, sameWeek ? reads : reads + 6);
        if (!sameWeek) return;
        QCOMPARE(session->document(2), doc);
        QVERIFY(doc->isUndoAvailable());
        doc->undo();
        QCOMPARE(doc->toPlainText(), u"周三"_qs);
    }

    // A save that fails keeps the text and holds the move to another week for a question;
    // 重试 that succeeds and 放弃修改 move on, 取消 (also Escape) stays.
    void failedSaveAsksBeforeLeaving_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("retrySucceeds");
        QTest::addColumn<bool>("moves");
        QTest::newRow("retry succeeds") << u"重试"_qs << true << true;
        QTest::newRow("discard") << u"放弃修改"_qs << false << true;
        QTest::newRow("cancel") << u"取消"_qs << false << false;
        QTest::newRow("escape") << QString() << false << false;
    }
    void failedSaveAsksBeforeLeaving()
    {
        QFETCH(QString, answer);
        QFETCH(bool, retrySucceeds);
        QFETCH(bool, moves);
        store->failSaves = true;
        type(session->document(0), QStringLiteral("未存"));
        QVERIFY(session->notice().lines.value(0).startsWith(u"保存失败："_qs));
        QStringList asked, defaults;
        services->modalRunner = [&](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            if (!box) return int(QDialog::Rejected);
            asked << box->text();
            defaults << box->defaultButton()->text();
            if (retrySucceeds) store->failSaves = false;
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer) button->click();
            return box->result();
        };
        QSignalSpy moved(session.get(), &WeekSession::moved);
        QSignalSpy stayed(session.get(), &WeekSession::stayed);
        // Within the week nothing is asked: the text stays where it is.
        QCOMPARE(session->moveTo(value(2011, 6, 28)), WeekSession::Move::SameWeek);
        QCOMPARE(session->moveTo(value(2011, 7, 6)), WeekSession::Move::Asking);
        QVERIFY(asked.isEmpty());
        QTRY_COMPARE(moved.size() + stayed.size(), 1);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].startsWith(u"本周记事尚未保存："_qs));
        QCOMPARE(defaults, QStringList{u"取消"_qs});
        QCOMPARE(moved.size(), moves ? 1 : 0);
        if (moves) {
            QCOMPARE(WeekList[0].DateKey, u"20110704"_qs);
            QCOMPARE(store->plain.contains(u"20110627"_qs), retrySucceeds);
        } else {
            QCOMPARE(stayed.at(0).at(0).toDouble(), value(2011, 6, 28));
            QCOMPARE(session->document(0)->toPlainText(), u"未存"_qs);
            QCOMPARE(WeekList[0].DateKey, u"20110627"_qs);
        }
    }

    // A version put back is one edit: one undo takes it back; a refused note takes none.
    void restoreVersion()
    {
        QTextDocument *doc = session->document(2);
        session->restoreVersion(2, Rtf::write(QTextDocument(QStringLiteral("旧版本"))));
        QCOMPARE(doc->toPlainText(), u"旧版本"_qs);
        QCOMPARE(store->plain.value(u"20110629"_qs), u"旧版本"_qs);
        doc->undo();
        QCOMPARE(doc->toPlainText(), u"周三"_qs);

        store->notes["20110630"] = QByteArray(WeekSession::kMaxNoteBytes + 1, 'a');
        session->load(value(2011, 6, 29));
        QVERIFY(session->refused(3));
        QVERIFY(!session->editable(3));
        session->restoreVersion(3, Rtf::write(QTextDocument(QStringLiteral("旧"))));
        QCOMPARE(session->document(3)->toPlainText(), QString());
        QVERIFY(session->notice().lines.value(0).startsWith(u"周四的记事过长"_qs));
    }

private:
    std::unique_ptr<FakeServices> services;
    std::unique_ptr<MemoryStore> store;
    std::unique_ptr<WeekSession> session;
};

QTEST_MAIN(TstWeekSession)
#include "tst_weeksession.moc"
