/*
 * Qt Test suite for the edit commands that act on whichever of six note boxes holds the focus:
 * tool buttons, the boxes' context menu, the clear button, and the font and colour dialogs. Each
 * test builds a fresh Fixture, waits for the window to become active, sets a box's text and
 * selection through focus or select, and then fires a command by object name through run.
 * FakeServices supplies the clock and the dialog answers, and tests may replace those answers
 * after construction. One test drives the real main frame over an in-memory TNoteStore to check
 * saving and export. Another swaps in SystemServices and operates the real Qt dialogs from
 * zero-delay timers.
 */
#include "editcommands.h"
#include "mainfrm.h"
#include "notebox.h"
#include "notestore.h"
#include "weekexport.h"

#include "fakeservices.h"
#include "fontsubstitutions.h"
#include "kqresources.h"
#include "programfolder.h"
#include "systemservices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace
{

// A window with the week panel and one control outside it that can take the focus, as the
// calendar does.
struct Fixture {
    // Tests replace its answer callbacks after the commands are built, and expect the commands to
    // use the new ones.
    FakeServices services;
    // Top-level parent of every widget below, so all of them are deleted with the Fixture.
    QWidget window;
    QWidget *pnlRight = nullptr;
    QLineEdit *calendar = nullptr;
    // Owned by pnlRight; boxes[i] carries the object name redt(i+1).
    std::array<TNoteBox *, 6> boxes{};
    TEditCommands *commands = nullptr;
    // Only the default answers set in the constructor count openings; a test that replaces an
    // answer stops the counting for that dialog.
    int colorDialogs = 0;
    int fontDialogs = 0;

    Fixture()
    {
        // The tools test compares tool positions in window coordinates, so this geometry and the
        // panel's must stay as they are.
        window.resize(913, 530);
        calendar = new QLineEdit(&window);
        calendar->setGeometry(2, 80, 300, 24);
        pnlRight = new QWidget(&window);
        pnlRight->setGeometry(317, 80, 594, 445);
        // Not a note box: the target search must pass over it.
        new QLineEdit(pnlRight);
        for (int i = 0; i < 6; ++i) {
            boxes[i] = new TNoteBox(pnlRight);
            boxes[i]->setObjectName(QStringLiteral("redt%1").arg(i + 1));
            // Two rows of three boxes, each 190x180; for example i = 4 gives x = 3 + 1*196 = 199
            // and y = 241.
            boxes[i]->setGeometry(3 + (i % 3) * 196, i < 3 ? 26 : 241, 190, 180);
        }
        // Built after the six boxes exist; the menu test expects each box to show the menu that
        // this object owns.
        commands = new TEditCommands(&window, pnlRight, services);
        // Counts each opening and confirms green, whatever the starting colour.
        services.colorAnswer = [this](QWidget *, const QColor &) {
            ++colorDialogs;
            return std::optional<QColor>(Qt::green);
        };
        // Confirms the dialog's starting choice unchanged, so a font command counts the opening
        // without altering the font.
        services.fontAnswer = [this](QWidget *, const TFontChoice &initial) {
            ++fontDialogs;
            return std::optional<TFontChoice>(initial);
        };
        // A fixed time, so the time-mark command always inserts " 09:05 ".
        services.clock = QDateTime(QDate(2011, 6, 29), QTime(9, 5, 41));
        // Focus checks in the tests hold only once the window is active, which ready waits for.
        window.show();
        window.activateWindow();
    }
    // Returns false when activation does not arrive within QTest's default timeout; every test
    // that checks focus verifies this first.
    bool ready() { return QTest::qWaitForWindowActive(&window); }

    // Text of the box with the selection [start, end) made from end to start when reversed.
    void focus(TNoteBox *box, const QString &text, int start, int end, bool reversed = false)
    {
        box->setPlainText(text);
        select(box, start, end, reversed);
    }
    void select(TNoteBox *box, int start, int end, bool reversed = false)
    {
        box->setFocus();
        QTextCursor cursor(box->document());
        // The anchor goes first and the moving end second, so a reversed call leaves the cursor at
        // start; for example 1..3 reversed gives anchor 3 and position 1.
        cursor.setPosition(reversed ? end : start);
        cursor.setPosition(reversed ? start : end, QTextCursor::KeepAnchor);
        // The cursor only becomes the box's selection once it is set back on the box.
        box->setTextCursor(cursor);
    }

    // Fires a command by object name. Actions in the box menu are tried first, and any other name
    // falls back to a button on the window.
    void run(const QString &command)
    {
        if (auto *action = commands->boxMenu()->findChild<QAction *>(command)) {
            // Triggers the action without showing the menu, which is the same path a menu click
            // takes.
            action->trigger();
            return;
        }
        auto *button = window.findChild<QAbstractButton *>(command);
        // A failed check returns only from run; the calling test is already recorded as failed,
        // and it goes on with its own checks.
        QVERIFY2(button, qPrintable(command));
        // click() emits the signal without a mouse press, so the focus is not touched by the click
        // itself.
        button->click();
    }
};

// Notes in memory, counting the saves.
class MemoryStore : public TNoteStore
{
public:
    MemoryStore() = default;
    // Every read succeeds with empty content, so the main frame loads an empty week.
    ReadResult readNote(const QString &) override { return {true, {}, {}}; }
    // Counts each call and records each slot's plain text under its key. Value-initialised errors
    // come back for all six slots.
    std::array<NotesError, 6> saveWeek(const std::array<Slot, 6> &week) override
    {
        ++saves;
        for (const Slot &slot : week)
            plain[slot.key] = slot.plainText;
        return {};
    }
    QHash<QString, QString> plain;
    int saves = 0;
};

// Foreground colour of the character at position. A cursor's charFormat describes the character
// before it, hence position + 1. Text with no foreground set reads as black, the colour of a
// default brush.
QColor colorAt(TNoteBox *box, int position)
{
    QTextCursor cursor(box->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

// Makes the protected canInsertFromMimeData public, so the paste test can ask a standalone box
// directly.
class ProbeBox : public TNoteBox
{
public:
    using TNoteBox::canInsertFromMimeData;
};

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TstEditCommands : public QObject
{
    Q_OBJECT
private slots:
    // Resources and font substitutions must be in place before any window is built. ProgramFolder
    // then points at a temporary root containing a Data folder.
    void initTestCase()
    {
        KqResources::init();
        installFontSubstitutions();
        QVERIFY(folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        ProgramFolder::setRoot(folder.path());
    }
    // Clears the root so no later code writes into the temporary directory after it is removed.
    void cleanupTestCase() { ProgramFolder::setRoot({}); }

    // The commands in the window: the tools on it, the menu on its boxes, each text command
    // saving the week, and the export item writing what the boxes show.
    void inMainWindow()
    {
        MemoryStore store;
        FakeServices services;
        services.clock = QDateTime(QDate(2011, 6, 29), QTime(9, 0));
        // The frame works over the in-memory store, so saves can be counted without touching disk.
        TMainFrm frm(store, services);
        // FormCreate must succeed before the frame is shown.
        QVERIFY(frm.FormCreate());
        frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        QVERIFY(frm.shown());
        auto *commands = frm.findChild<TEditCommands *>();
        QVERIFY(commands);
        for (const char *name : {"imgFont", "btnGou", "btnX", "imgDate", "imgRedColor"})
            QVERIFY(frm.findChild<QAbstractButton *>(QLatin1String(name))->isVisible());
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(frm.redt(n)->popupMenu(), commands->boxMenu());

        // redt(2) holds the second day, which is why its saved text is read under
        // WeekList[1].DateKey.
        frm.redt(2)->setFocus();
        QVERIFY(frm.redt(2)->hasFocus());
        const int before = store.saves;
        QTest::mouseClick(frm.findChild<QAbstractButton *>(QStringLiteral("btnGou")),
                          Qt::LeftButton);
        QCOMPARE(frm.redt(2)->toPlainText(), QStringLiteral("√"));
        // Inserting the tick triggers at least one save of the week.
        QVERIFY(store.saves > before);
        QCOMPARE(store.plain.value(WeekList[1].DateKey), QStringLiteral("√"));
        QVERIFY(frm.redt(2)->hasFocus());

        QTemporaryDir out;
        QVERIFY(out.isValid());
        // The answer has no extension; the file is then opened as week.txt, so the export adds the
        // extension itself.
        services.saveAnswer = [&](QWidget *, const QString &, const QString &) {
            return std::optional<QString>(out.filePath(QStringLiteral("week")));
        };
        auto *item = frm.findChild<QAction *>(QStringLiteral("N_DataOut"));
        QVERIFY(item);
        item->trigger();
        QFile file(out.filePath(QStringLiteral("week.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Written as UTF-8 with CRLF line ends, the tick sits on its own line between lines of two
        // spaces.
        QVERIFY(file.readAll().contains(QStringLiteral("  \r\n√\r\n  \r\n").toUtf8()));

        const int beforeClear = store.saves;
        frm.findChild<QAbstractButton *>(QStringLiteral("btnClearRdt"))->click();
        // Clearing saves at least once for each of the six boxes, and the second day's text is
        // then stored as empty.
        QVERIFY(store.saves >= beforeClear + 6);
        QCOMPARE(store.plain.value(WeekList[1].DateKey), QString());
    }

    void tools_data()
    {
        // One row per tool: its object name, position, size, tooltip, whether it shows a
        // pointing-hand cursor, and whether it is visible.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QSize>("size"); // empty: the picture's size
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("hand");
        QTest::addColumn<bool>("visible");
        QTest::newRow("imgFont") << "imgFont" << QPoint(317, 58) << QSize(22, 20) << "字体大小设置"
                                 << true << true;
        QTest::newRow("btnGou") << "btnGou" << QPoint(341, 55) << QSize(23, 22) << "" << false
                                << true;
        QTest::newRow("btnX") << "btnX" << QPoint(365, 55) << QSize(23, 22) << "" << false << true;
        QTest::newRow("imgDate") << "imgDate" << QPoint(395, 54) << QSize(22, 22) << "插入时间"
                                 << true << true;
        QTest::newRow("imgRedColor")
            << "imgRedColor" << QPoint(441, 61) << QSize(22, 18) << "字体颜色" << true << true;
        // The clear button is hidden, so its row stops before the click check.
        QTest::newRow("btnClearRdt") << "btnClearRdt" << QPoint(698, 55) << QSize()
                                     << "《清除以下表格内容》" << false << false;
    }
    // Where the tools sit, and that a click on one leaves the focus in the box being edited.
    void tools()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, pos);
        QFETCH(QSize, size);
        QFETCH(QString, hint);
        QFETCH(bool, hand);
        QFETCH(bool, visible);
        Fixture f;
        QVERIFY(f.ready());
        auto *tool = f.window.findChild<QAbstractButton *>(name);
        QVERIFY(tool);
        // The tools are children of the window, not of the panel, so pos() is in window
        // coordinates.
        QCOMPARE(tool->parentWidget(), &f.window);
        QCOMPARE(tool->pos(), pos);
        if (!size.isEmpty()) QCOMPARE(tool->size(), size);
        QCOMPARE(tool->toolTip(), hint);
        QCOMPARE(tool->cursor().shape() == Qt::PointingHandCursor, hand);
        QCOMPARE(tool->isVisible(), visible);
        // A tool that took the focus would move it away from the box it is meant to edit.
        QCOMPARE(tool->focusPolicy(), Qt::NoFocus);
        // Picture tools are tool buttons and must carry an icon; push buttons are checked for
        // their captions instead.
        if (qobject_cast<QToolButton *>(tool)) QVERIFY(!tool->icon().isNull());
        // A hidden tool cannot be clicked.
        if (!visible) return;
        // Caret at the end of "abc" in the second box, so the click must leave the focus there.
        f.focus(f.boxes[1], QStringLiteral("abc"), 3, 3);
        QTest::mouseClick(tool, Qt::LeftButton);
        QVERIFY(f.boxes[1]->hasFocus());
    }

    void buttonCaptions()
    {
        // Only properties are read here, so no wait for activation is needed.
        Fixture f;
        auto *gou = f.window.findChild<QPushButton *>(QStringLiteral("btnGou"));
        auto *x = f.window.findChild<QPushButton *>(QStringLiteral("btnX"));
        QCOMPARE(gou->text(), QStringLiteral("√"));
        QCOMPARE(gou->font().pixelSize(), 14);
        QCOMPARE(x->text(), QStringLiteral("X"));
        QCOMPARE(x->font().pixelSize(), 12);
        QVERIFY(gou->isFlat() && x->isFlat());
        // Through the substitution table the heaviest face stands in for the black one.
        for (QPushButton *button : {gou, x}) {
            // The family list equals the substitution list for the black face, so text resolves
            // through the substitution table.
            QCOMPARE(button->font().families(), QFont::substitutes(QStringLiteral("Arial Black")));
            QCOMPARE(QFontInfo(button->font()).family(),
                     QFontInfo(QFont(QStringLiteral("Arial Black"))).family());
            QCOMPARE(button->font().weight(), QFont::Black);
            // The resolved face may have no black weight; the test only requires it to be at least
            // bold.
            QVERIFY(QFontInfo(button->font()).weight() >= QFont::Bold);
            // Guards the comparisons above, which would also pass if both substitution lists were
            // empty.
            QVERIFY(!QFont::substitutes(QStringLiteral("Arial Black")).isEmpty());
        }
    }

    // A family chosen in the dialog never reaches the box without the Simplified Chinese face
    // behind it, whatever the session's language would pick.
    void chosenFamilyKeepsChineseFallback_data()
    {
        // Each row pairs a family with the CJK face expected first in its substitution list.
        // Unknown names get the serif face when they contain "Serif" and the sans face otherwise.
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("table name") << u"宋体"_qs << u"Noto Serif CJK SC"_qs;
        QTest::newRow("installed Latin face") << u"DejaVu Sans"_qs << u"Noto Sans CJK SC"_qs;
        QTest::newRow("generic") << u"Sans Serif"_qs << u"Noto Sans CJK SC"_qs;
        QTest::newRow("unknown sans") << u"Qq Plain Test"_qs << u"Noto Sans CJK SC"_qs;
        QTest::newRow("unknown serif") << u"Qq Test Serif"_qs << u"Noto Serif CJK SC"_qs;
    }
    void chosenFamilyKeepsChineseFallback()
    {
        QFETCH(QString, family);
        QFETCH(QString, fallback);
        Fixture f;
        QVERIFY(f.ready());
        QFont font(family);
        font.setPointSize(12);
        // Confirms the row's family at 12 points in black.
        f.services.fontAnswer = [&](QWidget *, const TFontChoice &) {
            return TFontChoice{font, Qt::black};
        };
        f.focus(f.boxes[1], QStringLiteral("令令"), 0, 2);
        f.run(QStringLiteral("imgFont"));
        QTextCursor at(f.boxes[1]->document());
        // Position 1 reads the first of the two selected characters.
        at.setPosition(1);
        // The box keeps the family as chosen; the fallback is added through the substitution
        // table, not written into the text.
        QCOMPARE(at.charFormat().fontFamilies().toStringList().value(0), family);
        // The table keeps its names in lower case.
        QCOMPARE(QFont::substitutes(family).value(0), fallback.toLower());
    }

    void menu()
    {
        Fixture f;
        QVERIFY(f.ready());
        QMenu *menu = f.commands->boxMenu();
        QCOMPARE(menu->objectName(), QStringLiteral("pmDeskTopMonCal"));
        QStringList items;
        // Each entry reads as objectName=text, or objectName=- for a separator, so both order and
        // captions are checked.
        for (QAction *action : menu->actions())
            items << action->objectName() + QLatin1Char('=') +
                         (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, QStringList({"N1=复制", "N2=粘贴", "N9=删除", "N3=剪切", "N6=-", "V1=打V",
                                     "X1=打X", "N5=-", "CtrlZ1=撤销(Ctrl+Z)", "N10=添加标注"}));
        // The last item opens the submenu of coloured marks.
        QMenu *marks = menu->actions().last()->menu();
        QVERIFY(marks);
        items.clear();
        for (QAction *action : marks->actions())
            items << action->objectName() + QLatin1Char('=') + action->text();
        QCOMPARE(items, QStringList({"N11=蓝", "N12=红", "N13=粉色"}));

        // Every box shows this menu in place of the standard one.
        for (TNoteBox *box : f.boxes)
            QCOMPARE(box->popupMenu(), menu);
        f.boxes[4]->setFocus();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                f.boxes[4]->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(f.boxes[4]->viewport(), &event);
        // Polled, since the menu may appear only after further event processing.
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        // Once the menu is hidden, the focus must come back to the box it was opened on.
        QTRY_VERIFY(f.boxes[4]->hasFocus());
    }

    void noFocusedBox_data()
    {
        QTest::addColumn<QString>("command");
        // Every command that edits, copies or opens a dialog; the clear button is left out because
        // it acts without a focused box.
        for (const char *name : {"N1", "N2", "N9", "N3", "V1", "X1", "CtrlZ1", "N11", "N12", "N13",
                                 "btnGou", "btnX", "imgDate", "imgRedColor", "imgFont"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // With the focus outside the boxes nothing changes, nothing is copied, no dialog opens.
    void noFocusedBox()
    {
        QFETCH(QString, command);
        Fixture f;
        QVERIFY(f.ready());
        for (TNoteBox *box : f.boxes) {
            box->setPlainText(QStringLiteral("note"));
            // Every box holds a full selection, so any command that ignored the focus would have
            // text to act on.
            box->selectAll();
        }
        // A known clipboard value shows whether anything was copied or cut.
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        f.calendar->setFocus();
        QVERIFY(f.calendar->hasFocus());
        // With the focus on the line edit outside the panel, the commands find no target.
        QVERIFY(!f.commands->targetBox());
        // QSignalSpy is a QObject and cannot be copied, hence the owning pointers.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (TNoteBox *box : f.boxes)
            spies.push_back(std::make_unique<QSignalSpy>(box, &QTextEdit::textChanged));
        f.run(command);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(f.boxes[i]->toPlainText(), QStringLiteral("note"));
            // No change signal at all, not even one that left the same text behind.
            QCOMPARE(spies[i]->count(), 0);
        }
        QCOMPARE(clipboardText(), QStringLiteral("clip"));
        QCOMPARE(f.colorDialogs, 0);
        QCOMPARE(f.fontDialogs, 0);
        // The commands must not pull the focus into a box.
        QVERIFY(f.calendar->hasFocus());
    }

    void textCommands_data()
    {
        QTest::addColumn<QString>("command");
        // Text of the box, selection [start, end), the box's text after the command, and whether
        // textChanged fired.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("clipboard"); // after the command
        QTest::addColumn<bool>("changed");
        // For example "abcdef" with [1, 4) selects "bcd", and the tick replaces it, giving "a√ef".
        QTest::newRow("tick replaces a selection") << "btnGou"
                                                   << "abcdef" << 1 << 4 << "a√ef"
                                                   << "clip" << true;
        QTest::newRow("tick at the caret") << "V1"
                                           << "ab" << 1 << 1 << "a√b"
                                           << "clip" << true;
        QTest::newRow("cross") << "X1"
                               << "abc" << 0 << 3 << "×"
                               << "clip" << true;
        QTest::newRow("cross button") << "btnX"
                                      << "ab" << 2 << 2 << "ab×"
                                      << "clip" << true;
        // The mark carries a space on each side, so "ab" with the caret at 1 gives "a 09:05 b".
        QTest::newRow("time mark 09:05") << "imgDate"
                                         << "ab" << 1 << 1 << "a 09:05 b"
                                         << "clip" << true;
        QTest::newRow("time mark replaces") << "imgDate"
                                            << "abc" << 0 << 3 << " 09:05 "
                                            << "clip" << true;
        // Copy leaves the text alone and puts "bc" on the clipboard.
        QTest::newRow("copy") << "N1"
                              << "abcd" << 1 << 3 << "abcd"
                              << "bc" << false;
        QTest::newRow("copy without selection") << "N1"
                                                << "ab" << 1 << 1 << "ab"
                                                << "clip" << false;
        QTest::newRow("cut") << "N3"
                             << "abcd" << 1 << 3 << "ad"
                             << "bc" << true;
        QTest::newRow("paste") << "N2"
                               << "abcd" << 1 << 3 << "aclipd"
                               << "clip" << true;
        QTest::newRow("delete") << "N9"
                                << "abcd" << 0 << 2 << "cd"
                                << "clip" << true;
        // With no selection, delete changes nothing and emits nothing.
        QTest::newRow("delete without selection") << "N9"
                                                  << "abcd" << 2 << 2 << "abcd"
                                                  << "clip" << false;
        QTest::newRow("block") << "N11"
                               << "ab" << 1 << 1 << "a█b"
                               << "clip" << true;
    }
    // On the focused box only, with the change event that saves the week.
    void textCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        QFETCH(QString, clipboard);
        QFETCH(bool, changed);
        Fixture f;
        QVERIFY(f.ready());
        for (TNoteBox *box : f.boxes)
            box->setPlainText(QStringLiteral("other"));
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // The fourth box (redt4) is the target.
        TNoteBox *target = f.boxes[3];
        f.focus(target, text, start, end);
        QCOMPARE(f.commands->targetBox(), target);
        QSignalSpy spy(target, &QTextEdit::textChanged);
        f.run(command);
        QCOMPARE(target->toPlainText(), expected);
        QCOMPARE(clipboardText(), clipboard);
        // Only whether the signal fired is compared, not how often.
        QCOMPARE(spy.count() > 0, changed);
        for (TNoteBox *box : f.boxes)
            if (box != target) QCOMPARE(box->toPlainText(), QStringLiteral("other"));
        QVERIFY(target->hasFocus());
    }

    void timeMark_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("mark");
        // Seconds are dropped, not rounded: 09:05:59 gives " 09:05 ".
        QTest::newRow("09:05") << QTime(9, 5, 59) << " 09:05 ";
        QTest::newRow("midnight") << QTime(0, 0) << " 00:00 ";
        QTest::newRow("23:59") << QTime(23, 59, 59) << " 23:59 ";
    }
    void timeMark()
    {
        QFETCH(QTime, time);
        QFETCH(QString, mark);
        QCOMPARE(TEditCommands::timeMark(time), mark);
        // One space, five characters of hh:mm, and one space: seven in all.
        QCOMPARE(TEditCommands::timeMark(time).size(), 7);
    }

    void undo()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.focus(f.boxes[2], QStringLiteral("abc"), 1, 3);
        // "abc" with [1, 3) selected becomes "a√".
        f.run(QStringLiteral("btnGou"));
        QCOMPARE(f.boxes[2]->toPlainText(), QStringLiteral("a√"));
        QSignalSpy spy(f.boxes[2], &QTextEdit::textChanged);
        f.run(QStringLiteral("CtrlZ1"));
        // A single undo restores the whole replacement and emits a change.
        QCOMPARE(f.boxes[2]->toPlainText(), QStringLiteral("abc"));
        QVERIFY(spy.count() > 0);
    }

    void blocks_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("reversed");
        // N11, N12 and N13 insert blocks in blue, red and magenta.
        QTest::newRow("blue at the caret") << "N11" << QColor(0, 0, 255) << 2 << 2 << false;
        QTest::newRow("red at the caret") << "N12" << QColor(255, 0, 0) << 2 << 2 << false;
        QTest::newRow("magenta at the caret") << "N13" << QColor(255, 0, 255) << 2 << 2 << false;
        QTest::newRow("red over a selection") << "N12" << QColor(255, 0, 0) << 1 << 3 << false;
        // The same selection as the row above, made from end to start, must give the same result.
        QTest::newRow("red over a selection made leftwards")
            << "N12" << QColor(255, 0, 0) << 1 << 3 << true;
    }
    // The block is shown in its colour and typing goes on in it; the text around keeps its own.
    void blocks()
    {
        QFETCH(QString, command);
        QFETCH(QColor, color);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, reversed);
        Fixture f;
        QVERIFY(f.ready());
        TNoteBox *box = f.boxes[0];
        f.focus(box, QStringLiteral("abcd"), start, end, reversed);
        // Colour of the first character before the command; the text around the block must keep
        // it.
        const QColor before = colorAt(box, 0);
        f.run(command);
        // Typing goes to the box, so the command must leave the focus there.
        QTest::keyClicks(box, QStringLiteral("xy"));
        const QString text = box->toPlainText();
        // U+2588 is the full block character.
        const int block = text.indexOf(QChar(0x2588));
        // The typed characters follow the block directly, so the caret sits right after it. For
        // example [1, 3) gives "a█xyd", and a caret at 2 gives "ab█xycd".
        QCOMPARE(text.mid(block, 3), QStringLiteral("█xy"));
        // A selection is replaced, not kept beside the block.
        QCOMPARE(text.count(QChar(0x2588)), 1);
        for (int i = block; i < block + 3; ++i)
            QCOMPARE(colorAt(box, i), color);
        // The first and last characters lie outside the inserted run and must keep their colour.
        QCOMPARE(colorAt(box, 0), before);
        QCOMPARE(colorAt(box, text.size() - 1), before);
    }

    // The tick in place of a coloured selection made leftwards takes the selection's colour.
    void tickKeepsSelectionFormat()
    {
        Fixture f;
        QVERIFY(f.ready());
        TNoteBox *box = f.boxes[1];
        // "bc" is selected, with the anchor at 3.
        f.focus(box, QStringLiteral("abcd"), 1, 3, true);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        // Colours the selected "bc" red before the tick replaces them.
        box->mergeSelectionFormat(red);
        f.run(QStringLiteral("V1"));
        QCOMPARE(box->toPlainText(), QStringLiteral("a√d"));
        // The tick at index 1 takes the red of the replaced text, while "a" stays black.
        QCOMPARE(colorAt(box, 1), QColor(Qt::red));
        QCOMPARE(colorAt(box, 0), QColor(Qt::black));
    }

    void colorDialog()
    {
        Fixture f;
        QVERIFY(f.ready());
        QList<QColor> initials;
        std::optional<QColor> answer = QColor(Qt::red);
        TNoteBox *box = f.boxes[2];
        QWidget *dialogParent = nullptr;
        // Records each starting colour and the dialog's parent before answering.
        f.services.colorAnswer = [&](QWidget *parent, const QColor &initial) {
            initials << initial;
            dialogParent = parent;
            // A real dialog takes the focus, and the box drops its selection meanwhile.
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(box, &out);
            return answer;
        };
        f.focus(box, QStringLiteral("abcd"), 1, 3);
        f.run(QStringLiteral("imgRedColor"));
        // The dialog is parented to the window passed to the commands.
        QCOMPARE(dialogParent, &f.window);
        // Both selected characters turn red, and "d" at index 3 keeps black.
        QCOMPARE(colorAt(box, 1), QColor(Qt::red));
        QCOMPARE(colorAt(box, 2), QColor(Qt::red));
        QCOMPARE(colorAt(box, 3), QColor(Qt::black));
        // Cancelled: nothing changes, and the kept colour stays.
        answer = std::nullopt;
        // Selects "cd"; after the cancel, "c" stays red and "d" stays black.
        f.select(box, 2, 4);
        f.run(QStringLiteral("imgRedColor"));
        QCOMPARE(colorAt(box, 2), QColor(Qt::red));
        QCOMPARE(colorAt(box, 3), QColor(Qt::black));
        // At the caret the colour applies to what is typed next.
        answer = QColor(Qt::blue);
        f.focus(box, QStringLiteral("ab"), 2, 2);
        f.run(QStringLiteral("imgRedColor"));
        QTest::keyClicks(box, QStringLiteral("c"));
        // The character typed at the caret, index 2, comes out blue.
        QCOMPARE(colorAt(box, 2), QColor(Qt::blue));
        // The first opening starts from black, and later ones from the last confirmed colour; the
        // cancel in between leaves red as the start.
        QCOMPARE(initials, QList<QColor>({Qt::black, Qt::red, Qt::red}));
        // The kept colour is the last confirmed one.
        QCOMPARE(f.commands->colorDialogColor(), QColor(Qt::blue));
    }

    void fontDialog()
    {
        Fixture f;
        QVERIFY(f.ready());
        TNoteBox *box = f.boxes[5];
        QList<TFontChoice> initials;
        std::optional<TFontChoice> answer;
        f.services.fontAnswer = [&](QWidget *, const TFontChoice &initial) {
            initials << initial;
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(box, &out);
            return answer;
        };

        // Cancelled: the selection keeps text and format.
        f.focus(box, QStringLiteral("abcd"), 1, 3);
        // A snapshot of the saved form, compared after the cancel to show that neither text nor
        // format changed.
        const QString before = QString::fromLatin1(box->saveDocument());
        f.run(QStringLiteral("imgFont"));
        QCOMPARE(QString::fromLatin1(box->saveDocument()), before);

        QFont font(QStringLiteral("Verdana"));
        font.setPointSize(20);
        font.setBold(true);
        font.setItalic(true);
        font.setUnderline(true);
        answer = TFontChoice{font, QColor(128, 0, 0)};
        f.focus(box, QStringLiteral("abcd"), 1, 3);
        f.run(QStringLiteral("imgFont"));
        QTextCursor at(box->document());
        // Position 2 reads "b", inside the selection [1, 3).
        at.setPosition(2);
        const QTextCharFormat format = at.charFormat();
        QCOMPARE(format.fontFamilies().toStringList().value(0), QStringLiteral("Verdana"));
        QCOMPARE(format.fontPointSize(), 20.0);
        QCOMPARE(format.fontWeight(), int(QFont::Bold));
        QVERIFY(format.fontItalic());
        QVERIFY(format.fontUnderline());
        QVERIFY(!format.fontStrikeOut());
        QCOMPARE(format.foreground().color(), QColor(128, 0, 0));
        // Position 4 reads "d", outside the selection, which stays at normal weight.
        at.setPosition(4);
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));

        // A caret at the end of "x", then another cancel, to see the starting choice for the third
        // opening.
        f.focus(box, QStringLiteral("x"), 1, 1);
        answer = std::nullopt;
        f.run(QStringLiteral("imgFont"));
        QCOMPARE(initials.size(), 3);
        // FontDlg at first: 宋体, 16 px = 12 points, black; later the last confirmed font.
        QCOMPARE(initials[0].font.family(), QStringLiteral("宋体"));
        QCOMPARE(initials[0].font.pointSizeF(), 12.0);
        QCOMPARE(initials[0].color, QColor(Qt::black));
        // The first dialog was cancelled, so the second opening starts from the same font.
        QCOMPARE(initials[1].font, initials[0].font);
        // The third opening starts from the font and colour confirmed in the second.
        QCOMPARE(initials[2].font, font);
        QCOMPARE(initials[2].color, QColor(128, 0, 0));
    }

    // The system's dialogs behind the seams: the font dialog carries a colour list, and the
    // answers reach the selection.
    void systemDialogs()
    {
        Fixture f;
        QVERIFY(f.ready());
        // The real dialogs; the lambdas only forward to them.
        SystemServices system;
        f.services.colorAnswer = [&](QWidget *parent, const QColor &initial) {
            return system.chooseColor(parent, initial);
        };
        f.services.fontAnswer = [&](QWidget *parent, const TFontChoice &initial) {
            return system.chooseFont(parent, initial);
        };
        TNoteBox *box = f.boxes[0];
        f.focus(box, QStringLiteral("abcd"), 0, 2);

        // The first opening shows the face 宋体 stands for at 12 points, and keeping it gives
        // 宋体 back under its own name.
        QFont opened;
        // A zero-delay timer runs inside the modal dialog's own event loop, so the active modal
        // widget is the dialog.
        QTimer::singleShot(0, &f.window, [&] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            opened = dialog->currentFont();
            dialog->accept();
        });
        f.run(QStringLiteral("imgFont"));
        // The substitution table stores names in lower case, hence the lowered family.
        QVERIFY(QFont::substitutes(QStringLiteral("宋体")).contains(opened.family().toLower()));
        QCOMPARE(opened.pointSize(), 12);
        // The kept choice carries the table name, not the face it resolved to.
        QCOMPARE(f.commands->fontDialogChoice().font.family(), QStringLiteral("宋体"));
        {
            QTextCursor at(box->document());
            at.setPosition(1);
            QCOMPARE(at.charFormat().fontFamilies().toStringList().value(0), u"宋体"_qs);
        }
        // Closing the modal dialog can leave the window inactive, and the focus checks need it
        // active again.
        f.window.activateWindow();
        QVERIFY(f.ready());
        f.focus(box, QStringLiteral("abcd"), 0, 2);

        int colorItems = 0;
        QTimer::singleShot(0, &f.window, [&] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The font dialog carries a colour list under this object name.
            auto *colors = dialog->findChild<QComboBox *>(QStringLiteral("fontColor"));
            QVERIFY(colors);
            colorItems = colors->count();
            // Picks the entry by its caption.
            colors->setCurrentIndex(colors->findText(QStringLiteral("红色")));
            QFont font(QStringLiteral("Verdana"));
            font.setPointSize(18);
            dialog->setCurrentFont(font);
            dialog->accept();
        });
        f.run(QStringLiteral("imgFont"));
        QCOMPARE(colorItems, 16);
        // Position 0 is the first selected character; the chosen colour and the size of 18 reach
        // the selection.
        QCOMPARE(colorAt(box, 0), QColor(Qt::red));
        QTextCursor at(box->document());
        at.setPosition(1);
        QCOMPARE(at.charFormat().fontPointSize(), 18.0);
        QCOMPARE(f.commands->fontDialogChoice().color, QColor(Qt::red));

        // The window is active again once the dialog has gone.
        f.window.activateWindow();
        QVERIFY(f.ready());
        // Selects "cd", leaving "a" and "b" as they were.
        f.select(box, 2, 4);
        // Polled, since the focus may arrive only after further events.
        QTRY_VERIFY(box->hasFocus());
        QTimer::singleShot(0, &f.window, [&] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setCurrentColor(QColor(0, 128, 0));
            dialog->accept();
        });
        f.run(QStringLiteral("imgRedColor"));
        QCOMPARE(colorAt(box, 2), QColor(0, 128, 0));
        // "b" keeps the red from the font dialog.
        QCOMPARE(colorAt(box, 1), QColor(Qt::red));
        QCOMPARE(f.commands->colorDialogColor(), QColor(0, 128, 0));

        f.window.activateWindow();
        QVERIFY(f.ready());
        f.select(box, 2, 4);
        QTRY_VERIFY(box->hasFocus());
        bool cancelled = false;
        // Acts only if a colour dialog is up; the flag then shows that the cancel really happened.
        QTimer::singleShot(0, &f.window, [&] {
            if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
                dialog->setCurrentColor(Qt::blue);
                dialog->reject();
                cancelled = true;
            }
        });
        f.run(QStringLiteral("imgRedColor"));
        QVERIFY(cancelled);
        // The rejected blue reaches neither the text nor the kept colour.
        QCOMPARE(colorAt(box, 2), QColor(0, 128, 0));
        QCOMPARE(f.commands->colorDialogColor(), QColor(0, 128, 0));
    }

    // Six boxes emptied one after another, each with its change event, focus or not.
    void clearButton()
    {
        Fixture f;
        QVERIFY(f.ready());
        QStringList order;
        for (TNoteBox *box : f.boxes) {
            box->setPlainText(QStringLiteral("note"));
            // The window is the connection's context, so the connections end when the window is
            // deleted.
            connect(box, &QTextEdit::textChanged, &f.window,
                    [&order, box] { order << box->objectName(); });
        }
        // The second box is emptied before the clear, and order is reset right after.
        f.boxes[1]->setPlainText(QString());
        order.clear();
        // The clear works with the focus outside the boxes.
        f.calendar->setFocus();
        f.run(QStringLiteral("btnClearRdt"));
        // A box may emit more than once, but each must appear in top-left to bottom-right order.
        // redt2 is expected too, although it was already empty.
        order.removeDuplicates();
        QCOMPARE(order, QStringList({"redt1", "redt2", "redt3", "redt4", "redt5", "redt6"}));
        for (TNoteBox *box : f.boxes)
            QVERIFY(box->toPlainText().isEmpty());
    }

    // A box that cannot save (its week failed to load) takes no edits.
    void readOnlyBox()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.focus(f.boxes[0], QStringLiteral("ab"), 0, 2);
        // Made read-only after the selection is set, so each command still has a selection to act
        // on.
        f.boxes[0]->setReadOnly(true);
        for (const char *command : {"V1", "N12", "imgDate", "N9", "N3", "N2", "imgRedColor"})
            f.run(QString::fromLatin1(command));
        QCOMPARE(f.boxes[0]->toPlainText(), QStringLiteral("ab"));
        // The colour dialog never opens for a read-only box.
        QCOMPARE(f.colorDialogs, 0);
    }

    // Pasted pictures are refused: the stored form has no place for them. Text keeps the
    // formatting that is stored, and loses what would vanish at the next load.
    void pasteDropsPictures()
    {
        Fixture f;
        QVERIFY(f.ready());
        TNoteBox *box = f.boxes[0];
        f.focus(box, QStringLiteral("ab"), 1, 1);

        QMimeData picture;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        picture.setImageData(image);
        // A standalone box already refuses image-only data.
        QVERIFY(!ProbeBox().canInsertFromMimeData(&picture));
        auto *clipboard = QGuiApplication::clipboard();
        // With only an image on the clipboard, paste leaves "ab" unchanged.
        clipboard->setImage(image);
        f.run(QStringLiteral("N2"));
        QCOMPARE(box->toPlainText(), QStringLiteral("ab"));

        // QClipboard::setMimeData takes ownership of this object.
        auto *html = new QMimeData;
        // An inline image, a bold "y" in red on a coloured background, and a second paragraph.
        html->setHtml(QStringLiteral(
            "<p>x<img src=\"data:image/png;base64,iVBORw0KGgo=\"><b style=\"color:#ff0000;"
            "background:#00ff00\">y</b></p><p>z</p>"));
        // A plain-text version of the same content.
        html->setText(QStringLiteral("xy\nz"));
        clipboard->setMimeData(html);
        f.run(QStringLiteral("N2"));
        // Pasted at caret 1: "a", then "xy", a new paragraph "z", then "b".
        QCOMPARE(box->toPlainText(), QStringLiteral("axy\nzb"));
        // The image leaves no object replacement character behind.
        QVERIFY(!box->toPlainText().contains(QChar::ObjectReplacementCharacter));
        QTextCursor at(box->document());
        // Position 3 reads "y": it keeps bold and red, and loses the background.
        at.setPosition(3);
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(at.charFormat().foreground().color(), QColor(Qt::red));
        QVERIFY(!at.charFormat().hasProperty(QTextFormat::BackgroundBrush));
        QVERIFY(!at.charFormat().isImageFormat());
    }

private:
    // A member, so the directory lives for the whole run and is removed with the test object.
    QTemporaryDir folder;
};

// Creates the application object the widgets need and runs each private slot as a test, with every
// _data slot feeding the slot of the same name.
QTEST_MAIN(TstEditCommands)
#include "tst_editcommands.moc"
