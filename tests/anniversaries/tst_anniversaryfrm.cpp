/*
 * Tests the anniversary window through FakeServices. The clock is fixed at 2026-12-13 10:00, so
 * every "days left" figure is counted from that day. modalRunner stands in for showing each
 * dialog: the test's lambda fills it in or clicks one of its buttons, then returns its result.
 * saveAnswer answers the save dialog in the same way. init copies the pristine database and opens
 * it on the "notes" connection, and its raw handle is passed to each window. Results are read back
 * both from the window's list, through rows(), and from AnniversaryStore.
 */
#include "anniversaryfrm.h"
#include "fakeservices.h"
#include "sqlitehandle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace
{

// Clicks the message box's button of that text.
bool answer(QDialog &dialog, const QString &text)
{
    // False when the dialog is not a message box or has no button with that text; the runners then
    // return -1.
    auto *box = qobject_cast<QMessageBox *>(&dialog);
    if (!box) return false;
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text) {
            button->click();
            return true;
        }
    return false;
}

// A failed QVERIFY here leaves only press, but the test has already been marked failed.
void press(QWidget &window, const char *name)
{
    auto *button = window.findChild<QPushButton *>(QLatin1String(name));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    button->click();
}

// One string per row, with its columns joined by '|': name, kind, date, next day with weekday and
// year count, and days left.
QStringList rows(const TAnniversaryFrm &window)
{
    QStringList out;
    const auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lstAnniversaries"));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList columns;
        for (int c = 0; c < list->columnCount(); ++c)
            columns << list->topLevelItem(i)->text(c);
        out << columns.join(u'|');
    }
    return out;
}

} // namespace

class TstAnniversaryFrm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raw handle of the "notes" connection, opened again in each init.
    sqlite3 *m_db = nullptr;
    FakeServices m_services;

private slots:
    void init()
    {
        const QString path = m_dir.filePath(QStringLiteral("UserData.db"));
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(KQ_PRISTINE_DB), path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // The named connection is reused between tests and only pointed at the new copy.
        QSqlDatabase db = QSqlDatabase::contains(QStringLiteral("notes"))
                              ? QSqlDatabase::database(QStringLiteral("notes"), false)
                              : QSqlDatabase::addDatabase("QSQLITE", QStringLiteral("notes"));
        db.close();
        db.setDatabaseName(path);
        QVERIFY(db.open());
        m_db = SqliteHandleOf(QStringLiteral("notes"));
        QVERIFY(m_db);
        m_services.clock = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
        // Each test sets its own runner before it opens a dialog.
        m_services.modalRunner = nullptr;
    }

    // 添加 proposes the chosen day's lunar date and its year; what the dialog is given lands in
    // the database and in the list, soonest first.
    void add_data()
    {
        QTest::addColumn<QDate>("chosen");
        QTest::addColumn<QString>("name");
        // Indices into the calendar combo box; -1 keeps what the dialog proposes.
        QTest::addColumn<int>("calendar"); // -1: as proposed, 0 lunar, 1 Gregorian
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("listed");

        // 2026-12-10 proposes 冬月初二 with year 2026. Its next day, 2027-11-29, is 351 days after
        // 2026-12-13, and the kind defaults to 生日.
        QTest::newRow("the chosen day's lunar date")
            << QDate(2026, 12, 10) << "外婆生日" << -1 << 0 << 0 << QString()
            << QStringList{"外婆生日|生日|农历冬月初二|2027-11-29 周一 虚岁2|351 天"};
        // 2025-07-25 lies in a leap sixth month, so the entry is stored with the leap flag.
        QTest::newRow("a day in a leap month keeps the leap flag")
            << QDate(2025, 7, 25) << "爷爷忌日" << -1 << 0 << 0 << QString()
            << QStringList{"爷爷忌日|生日|农历闰六月初一|2027-07-04 周日 虚岁3|203 天"};
        QTest::newRow("a Gregorian date tomorrow")
            << QDate(2026, 12, 10) << "小明生日" << 1 << 12 << 14 << QString()
            << QStringList{"小明生日|生日|12月14日|2026-12-14 周一|明天"};
        // A name made only of spaces counts as no name.
        QTest::newRow("no name") << QDate(2026, 12, 10) << "  " << -1 << 0 << 0 << "请填写名称。"
                                 << QStringList{};
        QTest::newRow("31 November")
            << QDate(2026, 12, 10) << "x" << 1 << 11 << 31 << "公历11月没有31日。" << QStringList{};
    }
    void add()
    {
        QFETCH(QDate, chosen);
        QFETCH(QString, name);
        QFETCH(int, calendar);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, problem);
        QFETCH(QStringList, listed);
        int changes = 0;
        // The callback counts the stored changes, which must equal the number of rows listed.
        TAnniversaryFrm window(m_services, nullptr, m_db, chosen, [&] { ++changes; });
        window.refresh();
        QString shownProblem;
        m_services.modalRunner = [&](QDialog &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(name);
            if (calendar >= 0) {
                dialog.findChild<QComboBox *>(QStringLiteral("cbCalendar"))
                    ->setCurrentIndex(calendar);
                dialog.findChild<QComboBox *>(QStringLiteral("cbMonth"))
                    ->setCurrentIndex(month - 1);
                dialog.findChild<QComboBox *>(QStringLiteral("cbDay"))->setCurrentIndex(day - 1);
            }
            dialog.accept();
            // Read after accept: a refused entry leaves its text here, and the dialog's result
            // then adds no entry.
            shownProblem = dialog.findChild<QLabel *>(QStringLiteral("lblProblem"))->text();
            return dialog.result();
        };
        press(window, "btnAdd");
        QCOMPARE(shownProblem, problem);
        QCOMPARE(rows(window), listed);
        QCOMPARE(changes, listed.size());
        QString error;
        QCOMPARE(AnniversaryStore::list(m_db, &error)->size(), listed.size());
    }

    void editAndRemove()
    {
        AnniversaryEntry e{0, QStringLiteral("结婚纪念日"), AnniversaryKind::Anniversary,
                           AnniversaryDate{false, 10, 1, false, LeapRule::Ordinary, 2013}, 1};
        QString error;
        e.id = AnniversaryStore::add(m_db, e, &error).value_or(0);
        QVERIFY(e.id);
        TAnniversaryFrm window(m_services, nullptr, m_db, QDate(2026, 12, 13), {});
        window.refresh();
        QCOMPARE(rows(window),
                 QStringList{"结婚纪念日|纪念日|10月1日|2027-10-01 周五 第14年|292 天"});

        // The dialog opens on the entry as stored.
        m_services.modalRunner = [&](QDialog &dialog) {
            // Any dialog other than the edit dialog holding the stored entry is rejected, so the
            // rows would stay unchanged.
            auto *edit = qobject_cast<TAnniversaryEditFrm *>(&dialog);
            if (!edit) return int(QDialog::Rejected);
            if (edit->entry() != e) return int(QDialog::Rejected);
            // Indices 11 and 19 mean 12 and 20 December: 7 days after 2026-12-13 and year 13 (2026
            // − 2013).
            dialog.findChild<QComboBox *>(QStringLiteral("cbMonth"))->setCurrentIndex(11);
            dialog.findChild<QComboBox *>(QStringLiteral("cbDay"))->setCurrentIndex(19);
            dialog.accept();
            return dialog.result();
        };
        press(window, "btnEdit");
        QCOMPARE(rows(window),
                 QStringList{"结婚纪念日|纪念日|12月20日|2026-12-20 周日 第13年|7 天"});

        // Removing asks first; 取消 keeps the entry.
        for (const QString choice : {QStringLiteral("取消"), QStringLiteral("删除")}) {
            m_services.modalRunner = [&](QDialog &dialog) {
                return dialog.objectName() == u"askRemove" && answer(dialog, choice) ? 0 : -1;
            };
            press(window, "btnRemove");
            QCOMPARE(rows(window).size(), choice == u"取消" ? 1 : 0);
        }
        QVERIFY(rows(window).isEmpty());
        QVERIFY(AnniversaryStore::list(m_db, &error)->isEmpty());
    }

    void exportCalendar_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("holidays");
        QTest::newRow("with the days off") << "一并导出" << true << true;
        QTest::newRow("the kept days alone") << "只导出纪念日" << true << false;
        QTest::newRow("cancelled") << "取消" << false << false;
    }
    void exportCalendar()
    {
        QFETCH(QString, choice);
        QFETCH(bool, written);
        QFETCH(bool, holidays);
        AnniversaryEntry e{0, QStringLiteral("外婆生日"), AnniversaryKind::Birthday,
                           AnniversaryDate{true, 4, 11, false, LeapRule::Ordinary, 1946}, 1};
        QString error;
        QVERIFY(AnniversaryStore::add(m_db, e, &error));
        const QString path = m_dir.filePath(QStringLiteral("纪念日.ics"));
        QFile::remove(path);
        // Only the preset name 纪念日.ics gets a path, so the proposed file name is checked as well.
        m_services.saveAnswer = [&](QWidget *, const QString &preset, const QString &) {
            return preset == u"纪念日.ics" ? std::optional(path) : std::nullopt;
        };
        m_services.modalRunner = [&](QDialog &dialog) { return answer(dialog, choice) ? 0 : -1; };
        TAnniversaryFrm window(m_services, nullptr, m_db, QDate(2026, 12, 13), {});
        window.refresh();
        press(window, "btnExport");
        QFile file(path);
        // The file was removed beforehand, so a cancelled export leaves no file to open.
        QCOMPARE(file.open(QIODevice::ReadOnly), written);
        if (!written) return;
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("SUMMARY:外婆生日（虚岁82）\r\n")));
        // Only the first choice adds the holiday events.
        QCOMPARE(text.contains(QStringLiteral("X-APPLE-SPECIAL-DAY:WORK-HOLIDAY")), holidays);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(),
                 QStringLiteral("已导出到 ") + path);
    }
};

// The window needs a widget application.
QTEST_MAIN(TstAnniversaryFrm)
#include "tst_anniversaryfrm.moc"
