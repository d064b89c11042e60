// The notebook's memory as the user meets it: the versions window of a box, the backup window,
// the daily backup and a start on a damaged database.

#include "appfixture.h"
#include "autobackup.h"
#include "backupfrm.h"
#include "chncalendar.h"
#include "datevalue.h"
#include "fakeservices.h"
#include "historyfrm.h"
#include "mainfrm.h"
#include "notebackup.h"
#include "notebookapp.h"
#include "notesdatabase.h"
#include "notessql.h"
#include "noteversions.h"
#include "weeklist.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>
#include <QTextCharFormat>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace
{

// Wednesday; the shown week is 2026-12-07 ... 2026-12-13.
const QDateTime kStart(QDate(2026, 12, 9), QTime(10, 0));
const QString kWednesday = u"20261209"_qs;

// Finds and presses a named button of a dialog that runs without its own loop.
void press(QDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

// Clicks the button of a message box by its text, and records the box's text.
int answer(QDialog &dialog, const QString &buttonText, QStringList &texts)
{
    auto *box = qobject_cast<QMessageBox *>(&dialog);
    if (!box) return QDialog::Rejected;
    texts << box->text();
    for (QAbstractButton *button : box->buttons())
        if (button->text() == buttonText) button->click();
    return box->result();
}

void typeAtEnd(TNoteBox *box, const QString &text)
{
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    // As typed: one change of the box per character.
    for (QChar c : text)
        box->insertPlainText(QString(c));
}

} // namespace

class TstVersionWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TNotebookApp::initApplication(); }
    void init()
    {
        services = std::make_unique<FakeServices>();
        services->clock = kStart;
        services->onMessage = [this](const FakeServices::Message &m) { messages << m.text; };
        messages.clear();
    }

    // Each edit of one box writes what a save of all six boxes would write: every day's row
    // holds its box's stored form, also after a change of formatting alone.
    void changedBoxSaveMatchesFullSave_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("typing") << u"type"_qs;
        QTest::newRow("formatting only") << u"bold"_qs;
        QTest::newRow("typing then formatting elsewhere") << u"both"_qs;
    }
    void changedBoxSaveMatchesFullSave()
    {
        QFETCH(QString, edit);
        AppFixture folder(*services);
        // Rows written by another program as plain text: the boxes store them as RTF.
        QStringList rows;
        for (int d = 7; d <= 12; ++d)
            rows
                << u"insert into tb_NewKQ(YearMonthStr, Content, ContentBak) values('202612%1', '第%2天', '第%2天')"_qs
                       .arg(d, 2, 10, QChar('0'))
                       .arg(d);
        QVERIFY2(folder.exec(rows), qPrintable(folder.lastError));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        if (edit != u"bold") typeAtEnd(frm->redt(3), u"ab"_qs);
        if (edit != u"type") {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            QTextCursor all(frm->redt(edit == u"both" ? 5 : 3)->document());
            all.select(QTextCursor::Document);
            frm->redt(edit == u"both" ? 5 : 3)->setTextCursor(all);
            frm->redt(edit == u"both" ? 5 : 3)->mergeSelectionFormat(bold);
        }
        QVERIFY(frm->storeNotice().isEmpty());
        for (int n = 1; n <= 6; ++n) {
            const auto row = folder.row(WeekList[n - 1].DateKey);
            QVERIFY(row);
            QCOMPARE(row->content, frm->redt(n)->saveDocument());
            QCOMPARE(row->plain, frm->redt(n)->plainTextCrLf());
        }
        if (edit != u"type")
            QVERIFY(folder.row(WeekList[edit == u"both" ? 4 : 2].DateKey)->content.contains("\\b"));
        QVERIFY(frm->close());
    }

    // Choosing another day of the week in the calendar goes on with the same editing session:
    // no version more than typing on would keep. Another week and back starts a new one.
    void choosingADayKeepsTheSession_data()
    {
        QTest::addColumn<QList<QDate>>("chosen");
        QTest::addColumn<QStringList>("versions"); // newest first
        QTest::newRow("another day of the week")
            << QList<QDate>{QDate(2026, 12, 7)} << QStringList{u"原来"_qs};
        QTest::newRow("Sunday, then the day again")
            << QList<QDate>{QDate(2026, 12, 13), QDate(2026, 12, 9)} << QStringList{u"原来"_qs};
        QTest::newRow("another week and back")
            << QList<QDate>{QDate(2026, 12, 16), QDate(2026, 12, 9)}
            << QStringList{u"原来a"_qs, u"原来"_qs};
    }
    void choosingADayKeepsTheSession()
    {
        QFETCH(QList<QDate>, chosen);
        QFETCH(QStringList, versions);
        AppFixture folder(*services);
        QVERIFY(folder.exec({u"insert into tb_NewKQ(YearMonthStr, Content, ContentBak) "
                             "values('20261209', '原来', '原来')"_qs}));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        typeAtEnd(frm->redt(3), u"a"_qs);
        services->clock = kStart.addSecs(60);
        for (const QDate &day : chosen)
            frm->chnRili()->setDateTime(ValueOfDate(day));
        typeAtEnd(frm->redt(3), u"b"_qs);
        QCOMPARE(folder.row(u"20261209"_qs)->plain, u"原来ab"_qs);
        NotesError error;
        const auto kept = TNoteVersions::list(*folder.app().notes(), u"20261209"_qs, &error);
        QVERIFY2(kept, qPrintable(error.detail));
        QStringList texts;
        for (const TNoteVersions::Version &version : *kept)
            texts << version.plainText;
        QCOMPARE(texts, versions);
    }

    // "历史版本" lists the day's versions with a preview; "恢复此版本" puts one into the box as
    // an edit that is saved, and the text it replaced becomes a version, so the restore is
    // undone the same way (and by the box's own undo).
    void historyWindowRestoresAndUndoes()
    {
        AppFixture folder(*services);
        QVERIFY(folder.exec({u"insert into tb_NewKQ(YearMonthStr, Content, ContentBak) "
                             u"values('20261209', '原来的记事', "
                             "'原来的记事')"_qs}));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        TNoteBox *box = frm->redt(3);
        typeAtEnd(box, u"改了"_qs);
        QCOMPARE(folder.row(kWednesday)->plain, u"原来的记事改了"_qs);

        auto *history = frm->findChild<QAction *>(u"N_History"_qs);
        QVERIFY(history);
        QCOMPARE(box->popupMenu()->actions().last(), history);
        QVERIFY(
            box->popupMenu()->actions().at(box->popupMenu()->actions().size() - 2)->isSeparator());

        QStringList listed;
        QString preview;
        const auto restoreRow = [&](int row) {
            services->modalRunner = [&, row](QDialog &dialog) {
                auto *window = qobject_cast<THistoryFrm *>(&dialog);
                if (!window) return int(QDialog::Rejected);
                auto *list = window->findChild<QListWidget *>(u"lstVersions"_qs);
                listed.clear();
                for (int i = 0; i < list->count(); ++i)
                    listed << list->item(i)->text();
                list->setCurrentRow(row);
                preview = window->findChild<TNoteBox *>(u"redtPreview"_qs)->toPlainText();
                press(dialog, "btnRestore");
                return dialog.result();
            };
            box->setFocus();
            history->trigger();
        };

        restoreRow(0);
        QCOMPARE(listed.size(), 1);
        QVERIFY2(listed[0].startsWith(u"12月09日 10:00:00  5 字  原来的记事"_qs),
                 qPrintable(listed[0]));
        QCOMPARE(preview, u"原来的记事"_qs);
        QCOMPARE(box->toPlainText(), u"原来的记事"_qs);
        QCOMPARE(folder.row(kWednesday)->plain, u"原来的记事"_qs);

        // The restored-over text is the newest version now; restoring it undoes the restore.
        services->clock = kStart.addSecs(60);
        restoreRow(0);
        QCOMPARE(listed.size(), 2);
        QVERIFY2(listed[0].endsWith(u"原来的记事改了"_qs), qPrintable(listed[0]));
        QCOMPARE(preview, u"原来的记事改了"_qs);
        QCOMPARE(folder.row(kWednesday)->plain, u"原来的记事改了"_qs);

        // One step of the box's undo takes a restore back.
        box->undo();
        QCOMPARE(box->toPlainText(), u"原来的记事"_qs);
        QCOMPARE(folder.row(kWednesday)->plain, u"原来的记事"_qs);
        QVERIFY(frm->storeNotice().isEmpty());
        QVERIFY(frm->close());
    }

    // A refused note's box is read-only: the window shows its versions but offers no restore.
    void historyWindowWithoutRestore()
    {
        THistoryFrm window(*services, nullptr);
        TNoteVersions::Version version;
        version.savedAt = kStart;
        version.content = "旧的";
        version.plainText = u"旧的"_qs;
        window.setVersions(u"2026年12月9日"_qs, {version}, false);
        QVERIFY(!window.findChild<QPushButton *>(u"btnRestore"_qs)->isEnabled());
        QCOMPARE(window.findChild<TNoteBox *>(u"redtPreview"_qs)->toPlainText(), u"旧的"_qs);
        window.setVersions(u"2026年12月9日"_qs, {}, true);
        QVERIFY(!window.findChild<QPushButton *>(u"btnRestore"_qs)->isEnabled());
        QVERIFY(!window.findChild<QLabel *>(u"lblEmpty"_qs)->isHidden());
    }

    // "备份与恢复": the start's backup is listed, "立即备份" adds one, and "恢复" asks first,
    // then puts the chosen copy in place (the current notes kept as a backup) and reloads.
    void backupWindow_data()
    {
        QTest::addColumn<QString>("answerText");
        QTest::addColumn<bool>("restored");
        QTest::newRow("yes") << u"恢复"_qs << true;
        QTest::newRow("no") << u"取消"_qs << false;
    }
    void backupWindow()
    {
        QFETCH(QString, answerText);
        QFETCH(bool, restored);
        AppFixture folder(*services);
        QVERIFY(folder.exec(
            {u"insert into tb_NewKQ(YearMonthStr, Content, ContentBak) values('20261209', '备份前', '备份前')"_qs}));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        QTRY_VERIFY(!frm->autoBackup()->running());
        QVERIFY(frm->storeNotice().isEmpty());
        services->clock = kStart.addSecs(3600);
        typeAtEnd(frm->redt(3), u"之后"_qs);
        QCOMPARE(folder.row(kWednesday)->plain, u"备份前之后"_qs);
        // The search keeps a connection of its own open; a restore must not leave it reading
        // the replaced file.
        QTest::keyClick(frm, Qt::Key_F, Qt::ControlModifier);
        auto *findField = frm->findChild<QLineEdit *>(u"edtFind"_qs);
        auto *findCount = frm->findChild<QLabel *>(u"lblFindCount"_qs);
        QVERIFY(findField && findCount);
        findField->setText(u"之后"_qs);
        QTRY_COMPARE(findCount->text(), u"找到 1 天"_qs);

        QStringList rows, questions;
        int rowsAfterBackup = 0;
        services->modalRunner = [&](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog))
                return answer(*box, answerText, questions);
            auto *list = dialog.findChild<QTreeWidget *>(u"lstBackups"_qs);
            if (!list) return int(QDialog::Rejected);
            const auto read = [&] {
                rows.clear();
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    rows << list->topLevelItem(i)->text(0) + u" | "_qs +
                                list->topLevelItem(i)->text(1);
            };
            read();
            press(dialog, "btnBackupNow");
            rowsAfterBackup = list->topLevelItemCount();
            list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
            press(dialog, "btnRestore");
            read();
            return int(QDialog::Rejected);
        };
        frm->findChild<QAction *>(u"N_Backup"_qs)->trigger();

        QCOMPARE(rowsAfterBackup, 2);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].contains(u"2026-12-09 10:00:00 的自动备份（1 天有记事）替换"_qs),
                 qPrintable(questions[0]));
        const QDir backups(folder.dir.filePath(u"Data/backup"_qs));
        if (restored) {
            QCOMPARE(rows.size(), 3); // the notes as they were before the restore, kept
            QCOMPARE(frm->redt(3)->toPlainText(), u"备份前"_qs);
            QCOMPARE(folder.row(kWednesday)->plain, u"备份前"_qs);
            // Typing goes on into the restored database.
            typeAtEnd(frm->redt(3), u"再写"_qs);
            QCOMPARE(folder.row(kWednesday)->plain, u"备份前再写"_qs);
            QTRY_COMPARE(findCount->text(), u"没有找到"_qs);
        } else {
            QCOMPARE(rows.size(), 2);
            QCOMPARE(frm->redt(3)->toPlainText(), u"备份前之后"_qs);
            QCOMPARE(folder.row(kWednesday)->plain, u"备份前之后"_qs);
            QCOMPARE(findCount->text(), u"找到 1 天"_qs);
        }
        QCOMPARE(backups.entryList({u"UserData-*.db"_qs}, QDir::Files).size(), rows.size());
        QVERIFY(frm->storeNotice().isEmpty());
        QVERIFY(frm->close());
    }

    // Due at the first start of a day without a backup, then 24 hours after the last good one;
    // a failure is retried at the next check and touches nothing.
    void automaticBackupDueAndRetried()
    {
        AppFixture folder(*services);
        const QString backupFolder = TNoteBackup::folderOf(folder.database());
        NotesDatabase notes;
        QVERIFY(!notes.open(folder.database(), NotesDatabase::Mode::ReadWrite));
        TAutoBackup backup(*services, notes);
        QList<TNoteBackup::Result> results;
        connect(&backup, &TAutoBackup::finished, this,
                [&](const TNoteBackup::Result &r) { results << r; });
        const auto checkAt = [&](const QDateTime &time) {
            services->clock = time;
            backup.check();
            QTRY_VERIFY(!backup.running());
        };

        // A file where the folder should be: the copy cannot be made.
        QFile blocker(backupFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        checkAt(kStart);
        QCOMPARE(results.size(), 1);
        QVERIFY(!results[0].ok);
        QVERIFY(!results[0].error.isEmpty());
        QVERIFY(!TNoteBackup::check(folder.database()));

        QVERIFY(QFile::remove(backupFolder));
        checkAt(kStart.addSecs(3600)); // the next hourly check
        QCOMPARE(results.size(), 2);
        QVERIFY(results[1].ok);

        checkAt(kStart.addSecs(2 * 3600));
        checkAt(kStart.addSecs(24 * 3600)); // 23 hours after the good one
        QCOMPARE(results.size(), 2);
        checkAt(kStart.addSecs(25 * 3600));
        QCOMPARE(results.size(), 3);
        QCOMPARE(TNoteBackup::list(backupFolder, false).size(), 2);
    }

    // The versions of notes nobody types into are thinned too: every note, in steps that each
    // commit on their own, so typing in between waits for one step at most.
    void thinningReachesEveryNote()
    {
        ProgramFixture folder;
        // 45 days, more than two steps, each with a crowded day three months back and three
        // versions of the last week.
        QStringList inserts{u"begin"_qs};
        QList<QDateTime> times;
        for (int i = 0; i < 10; ++i)
            times << kStart.addDays(-100).addSecs(-60 * i);
        for (int i = 0; i < 3; ++i)
            times << kStart.addDays(-i);
        for (int k = 0; k < 45; ++k)
            for (const QDateTime &t : times)
                inserts << QStringLiteral("insert into tb_NoteVersion (YearMonthStr, SavedAt, "
                                          "Content, ContentBak) values ('%1', %2, 'x', 'x')")
                               .arg(QDate(2025, 1, 1).addDays(k).toString(u"yyyyMMdd"_qs))
                               .arg(t.toMSecsSinceEpoch());
        inserts << u"commit"_qs;
        QVERIFY(folder.exec(inserts));
        NotesDatabase notes;
        QVERIFY(!notes.open(folder.database(), NotesDatabase::Mode::ReadWrite));
        services->clock = kStart;
        TAutoBackup housekeeping(*services, notes);
        housekeeping.startThinning();
        QVERIFY(housekeeping.thinning());
        QTRY_VERIFY(!housekeeping.thinning());

        QList<QDateTime> newestFirst = times;
        std::sort(newestFirst.begin(), newestFirst.end(), std::greater<>());
        QList<qint64> expected;
        for (const int i : TNoteVersions::keptByThinning(newestFirst, kStart))
            expected << newestFirst[i].toMSecsSinceEpoch();
        QCOMPARE(expected.size(), 4);
        for (int k = 0; k < 45; ++k) {
            SqlStatement left(notes.handle(), "select SavedAt from tb_NoteVersion where "
                                              "YearMonthStr = ? order by SavedAt desc");
            left.bind(1, QDate(2025, 1, 1).addDays(k).toString(u"yyyyMMdd"_qs));
            QList<qint64> kept;
            while (left.next())
                kept << left.integer(0);
            QCOMPARE(kept, expected);
        }
    }

    // A new run on a day that has a backup makes none.
    void startOfADayWithABackup()
    {
        AppFixture folder(*services);
        QVERIFY(TNoteBackup::make(folder.database(), kStart.addSecs(-3600), TNoteBackup::Kind::Auto)
                    .ok);
        NotesDatabase notes;
        QVERIFY(!notes.open(folder.database(), NotesDatabase::Mode::ReadWrite));
        TAutoBackup backup(*services, notes);
        backup.check();
        QVERIFY(!backup.running());
        services->clock = kStart.addDays(1);
        backup.check();
        QVERIFY(backup.running());
        QTRY_VERIFY(!backup.running());
    }

    // A damaged database with backups: the backup window lists them, the one with the latest
    // notes chosen although a newer safety copy holds none. 恢复 puts it in place (the damaged
    // file kept beside it) and the notebook starts; a copy that does not open fails in the
    // window and moves nothing; 取消 ends naming the damaged file and the backups folder.
    void damagedStart_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("unreadableFirst"); // 恢复 of a copy that does not open first
        QTest::addColumn<bool>("restore");
        QTest::newRow("truncated, restored") << u"truncate"_qs << false << true;
        QTest::newRow("zeros, restored") << u"zeros"_qs << false << true;
        QTest::newRow("truncated, cancelled") << u"truncate"_qs << false << false;
        QTest::newRow("unreadable copy, then the chosen") << u"zeros"_qs << true << true;
        QTest::newRow("unreadable copy, then cancelled") << u"truncate"_qs << true << false;
    }
    void damagedStart()
    {
        QFETCH(QString, damage);
        QFETCH(bool, unreadableFirst);
        QFETCH(bool, restore);
        AppFixture folder(*services);
        QVERIFY(folder.exec(
            {u"insert into tb_NewKQ(YearMonthStr, Content, ContentBak) values('20261209', '留下的', '留下的')"_qs}));
        QVERIFY(TNoteBackup::make(folder.database(), QDateTime(QDate(2026, 12, 8), QTime(9, 30)),
                                  TNoteBackup::Kind::Auto)
                    .ok);
        // A later safety copy of an emptied notebook, and a copy that does not open.
        QVERIFY(folder.exec({u"delete from tb_NewKQ"_qs}));
        QVERIFY(TNoteBackup::make(folder.database(), QDateTime(QDate(2026, 12, 9), QTime(8, 0)),
                                  TNoteBackup::Kind::BeforeRestore)
                    .ok);
        const QString backups = folder.dir.filePath(u"Data/backup"_qs);
        {
            QFile broken(backups + u"/UserData-20261209-090000-auto.db"_qs);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(QByteArray(8192, 'x'));
        }
        {
            QFile file(folder.database());
            const qint64 size = file.size();
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == u"truncate")
                QVERIFY(file.resize(size / 3));
            else
                file.write(QByteArray(size, '\0'));
        }
        QFile::remove(folder.database() + u"-wal"_qs);
        QFile::remove(folder.database() + u"-shm"_qs);
        QFile damaged(folder.database());
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        const QByteArray damagedBytes = damaged.readAll();
        damaged.close();

        QStringList rows;
        QString chosen, note, failure, chosenAfterFailure;
        bool stayedOpen = false, backupNow = true;
        services->modalRunner = [&](QDialog &dialog) {
            auto *window = qobject_cast<TBackupFrm *>(&dialog);
            if (!window) return int(QDialog::Rejected);
            window->show();
            auto *list = window->findChild<QTreeWidget *>(u"lstBackups"_qs);
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = list->topLevelItem(i);
                rows << item->text(0) + u" | "_qs + item->text(1) + u" | "_qs + item->text(3);
            }
            chosen = list->currentItem() ? list->currentItem()->text(0) : QString();
            note = window->findChild<QLabel *>(u"lblDamaged"_qs)->text();
            backupNow = window->findChild<QPushButton *>(u"btnBackupNow"_qs) != nullptr;
            if (unreadableFirst) {
                // The failure re-reads the folder: the items are new.
                const int best = list->indexOfTopLevelItem(list->currentItem());
                list->setCurrentItem(list->topLevelItem(0));
                press(dialog, "btnRestore");
                stayedOpen = window->isVisible();
                failure = window->findChild<QLabel *>(u"lblStatus"_qs)->text();
                chosenAfterFailure = list->currentItem() ? list->currentItem()->text(0) : QString();
                list->setCurrentItem(list->topLevelItem(best));
            }
            press(dialog, restore ? "btnRestore" : "btnCancel");
            return dialog.result();
        };
        TNotebookApp &app = folder.app();
        const TNotebookApp::Outcome outcome = app.start();
        const QString file = folder.database();
        QCOMPARE(rows, (QStringList{u"2026-12-09 09:00:00 | 自动 | 无法读取"_qs,
                                    u"2026-12-09 08:00:00 | 恢复前 | 0 天"_qs,
                                    u"2026-12-08 09:30:00 | 自动 | 1 天"_qs}));
        QCOMPARE(chosen, u"2026-12-08 09:30:00"_qs);
        QVERIFY2(note.startsWith(u"笔记数据库已损坏：%1\n"_qs.arg(file)), qPrintable(note));
        QVERIFY2(note.contains(u"备份时间之后的修改将尽量从损坏的文件中找回"_qs), qPrintable(note));
        QVERIFY(!backupNow);
        if (unreadableFirst) {
            QVERIFY(stayedOpen);
            QVERIFY2(failure.startsWith(u"恢复失败："_qs), qPrintable(failure));
            QCOMPARE(chosenAfterFailure, chosen);
        }
        const QStringList kept = QDir(folder.dir.filePath(u"Data"_qs))
                                     .entryList({u"UserData.db.damaged-*"_qs}, QDir::Files);
        if (restore) {
            QCOMPARE(outcome, TNotebookApp::Outcome::Running);
            QCOMPARE(kept.size(), 1);
            // Where the damaged file was kept is said.
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].startsWith(u"已从 2026-12-08 09:30:00 的备份恢复"_qs),
                     qPrintable(messages[0]));
            QVERIFY(messages[0].endsWith(folder.dir.filePath(u"Data/"_qs + kept[0])));
            QCOMPARE(app.MainFrm()->redt(3)->toPlainText(), u"留下的"_qs);
            QFile keptFile(folder.dir.filePath(u"Data/"_qs + kept[0]));
            QVERIFY(keptFile.open(QIODevice::ReadOnly));
            QCOMPARE(keptFile.readAll(), damagedBytes);
        } else {
            QCOMPARE(outcome, TNotebookApp::Outcome::DatabaseFailed);
            QCOMPARE(messages,
                     QStringList{u"笔记数据库已损坏，程序没有打开它：%1\n备份保存在：%2"_qs.arg(
                         file, backups)});
            QVERIFY(kept.isEmpty());
            QVERIFY(damaged.open(QIODevice::ReadOnly));
            QCOMPARE(damaged.readAll(), damagedBytes);
        }
    }

private:
    std::unique_ptr<FakeServices> services;
    QStringList messages;
};

QTEST_MAIN(TstVersionWindows)
#include "tst_versionwindows.moc"
