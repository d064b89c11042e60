// The real notebook window, started the way the program starts it, on a temporary program
// folder.

#include "appfixture.h"

#include "anniversarystore.h"
#include "bmpfile.h"
#include "chncalendar.h"
#include "dategrid.h"
#include "deskbgsetfrm.h"
#include "fakeservices.h"
#include "formsize.h"
#include "kqresources.h"
#include "loginfile.h"
#include "loginlock.h"
#include "mainfrm.h"
#include "modules.h"
#include "notebackup.h"
#include "notebookapp.h"
#include "textfile.h"
#include "untpwset.h"
#include "weblinks.h"
#include "weblinkview.h"
#include "webstrip.h"
#include "weeklist.h"

#include <QApplication>
#include <QColorSpace>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>

namespace
{

// Builds the value that chnRili()->setDateTime takes from a year, month and day. For example,
// value(2011, 7, 5) shows the week whose Monday key is 20110704.
double value(int y, int m, int d)
{
    return ValueOfDate(QDate(y, m, d));
}

// Reads a file's lines through TextFile::readLines. A file that cannot be read gives the single
// line "<missing>", so a failed comparison prints a readable difference rather than an empty list.
QStringList lines(const QString &path)
{
    return TextFile::readLines(path).value_or(QStringList{u"<missing>"_qs});
}

// Reads the raw bytes, so line endings such as "\r\n" are checked too. A file that cannot be
// opened gives "<missing>", which matches none of the contents the tests expect.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, so a file can be placed under Data/ before the program has
// made that folder. Existing content is truncated. Returns true only when the file opened and
// every byte was written.
bool put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The screen the services report: larger than the window, with a panel at the bottom.
const QRect kScreen = AppFixture::kScreen;
// The screen's area without the panel. The window's bounds are clamped to this area and centred in
// it, not in the full screen.
const QRect kAvailable = AppFixture::kAvailable;

// The full screen rectangle. damagedSettings measures its expected centring against this width
// rather than the available area.
QRect primaryScreen()
{
    return kScreen;
}

// Stored bounds as applied: no larger than the screen's available area, never below the
// window's minimum size, and whole on the screen.
QRect heldByScreen(QRect r)
{
    // Width is first cut to the available width, then raised to the 906 minimum, so the minimum
    // wins. For example, 800 becomes 906 and 1000 stays 1000.
    r.setWidth(qMax(906, qMin(r.width(), kAvailable.width())));
    r.setHeight(qMax(540, qMin(r.height(), kAvailable.height())));
    // Left is bounded so the right edge stays inside the area. For example, -300 with width 906
    // becomes 0, which is the "partly outside" row's expected x.
    r.moveLeft(qBound(0, r.left(), kAvailable.width() - r.width()));
    // Same for the top. For example, -20 becomes 0, giving the expected QRect(0, 0, 906, 540).
    r.moveTop(qBound(0, r.top(), kAvailable.height() - r.height()));
    return r;
}

// The bounds of a first run: the minimum size, centred within the available area.
QRect firstRunBounds()
{
    // The 906 x 540 minimum. moveCenter places its centre on the available area's centre.
    QRect r(0, 0, 906, 540);
    r.moveCenter(kAvailable.center());
    return r;
}

// The cell of a day of the calendar's month; an empty one when it is not shown.
TcnDateInf shownDay(const TMainFrm *frm, int day)
{
    // Walks grid entries 1 to 37 and returns the first Used cell whose DayOfMonth matches. Unused
    // cells are skipped so that a day-of-month number in a cell that is not Used is never chosen.
    for (int t = 1; t <= 37; ++t)
        if (frm->chnRili()->Cell(t).Used && frm->chnRili()->Cell(t).DayOfMonth == day)
            return frm->chnRili()->Cell(t);
    // Reached only when the day is not among the shown month's used cells: a default-constructed
    // cell.
    return {};
}

// Looks up a descendant by object name. The warning names the missing child, so a failing test
// shows which name before the null pointer is used.
QWidget *child(QWidget *w, const char *name)
{
    QWidget *c = w->findChild<QWidget *>(QLatin1String(name));
    if (!c) qWarning("no child %s", name);
    return c;
}

// A popup that opens within the wait is recorded and closed.
QString popupDuring(const std::function<void()> &action)
{
    // Name of the last popup seen, or empty when none opened.
    QString shown;
    // Polls every 10 ms throughout the action and the wait after it. Closing the popup also lets
    // an action that runs the popup in its own loop return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // An unnamed popup is recorded as "<menu>". If several open, only the last one's name
            // is kept.
            shown = popup->objectName().isEmpty() ? u"<menu>"_qs : popup->objectName();
            popup->close();
        }
    });
    closer.start(10);
    action();
    // Keeps the event loop running after the action, so a popup that opens only after the action
    // returns is still caught.
    QTest::qWait(150);
    return shown;
}

} // namespace

// Records the addresses QDesktopServices is asked to open.
class Opened : public QObject
{
    Q_OBJECT
public:
    // Each address handed to open(), in call order.
    QList<QUrl> urls;
public slots:
    // Must be a slot: setUrlHandler is given the method name "open", and QDesktopServices calls it
    // by that name.
    void open(const QUrl &url) { urls << url; }
};

// Each test builds its own AppFixture program folder on the fake services made in init(). The
// services are made around messages, which the tests read as the messages the program shows the
// user.
class TstMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every test function. The program's application setup happens first, then
    // the module folder comes from the build-time KQ_MODULE_DIR.
    void initTestCase()
    {
        TNotebookApp::initApplication();
        Modules::setFolder(QStringLiteral(KQ_MODULE_DIR));
    }
    // Runs before each test function, so counters such as quits, the installer and the modal
    // runner start fresh each time. Replacing the pointer destroys the previous services.
    void init() { services = AppFixture::makeServices(messages); }

    void firstRunCreatesTheSettingsFiles()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        // The trailing slash lets file names be appended directly.
        const QString data = folder.dir.filePath("Data/");
        // A first run stores "1" with a CR LF ending.
        QCOMPARE(bytes(data + "configSetBg.ini"), QByteArray("1\r\n"));
        QCOMPARE(lines(data + "BGPicList.ini").size(), 2);
        const QRect bounds = firstRunBounds();
        // The month comes from the fake services' clock, not the machine's.
        const QString month = QString::number(services->now().date().month());
        QCOMPARE(lines(data + "FormSize.ini"),
                 (QStringList{"1", "906", "540", QString::number(bounds.x()),
                              QString::number(bounds.y()), month}));
        // Checked before the show: the file appears only after folder.show() writes "1".
        QVERIFY(!QFileInfo::exists(data + "SetTrans.ini")); // read at the first show
        QCOMPARE(frm->geometry(), bounds);
        // start() builds and places the window but does not show it.
        QVERIFY(!frm->isVisible());

        QVERIFY(folder.show());
        QCOMPARE(bytes(data + "SetTrans.ini"), QByteArray("1\r\n"));
        QVERIFY(frm->windowFlags() & Qt::FramelessWindowHint);
        // Given once the first frame is on the screen.
        QTRY_VERIFY(!frm->windowIcon().isNull());
        QCOMPARE(frm->minimumSize(), QSize(906, 540));
        TWeekList today;
        // The week built from the same clock must begin on the same day key as the window's global
        // WeekList.
        BuildWeek(today, ValueOfDateTime(services->now()));
        QCOMPARE(WeekList[0].DateKey, today[0].DateKey);
        QCOMPARE(child(frm, "lblDateTime")->property("text").toString(),
                 DateCaption(services->now().date()));
        QCOMPARE(frm->monthStr(), month);
        // On failure, prints the first message shown.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0)));
        QCOMPARE(folder.rows().size(), 0); // nothing typed, nothing stored
    }

    void storedBounds_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QRect>("expected"); // null: moved onto the primary screen
        // Line layout: style number, width, height, x, y, month, and an optional seventh line "1"
        // for a maximised window.
        QTest::newRow("restored") << QStringList{"2", "1000", "600", "30", "40", "7"}
                                  << QRect(30, 40, 1000, 600);
        // The bounds are those the window is restored to.
        QTest::newRow("maximised")
            << QStringList{"2", "1000", "600", "30", "40", "7", "1"} << QRect(30, 40, 1000, 600);
        // Too small is raised to 906 x 540 at the stored place.
        QTest::newRow("too small")
            << QStringList{"1", "800", "500", "10", "20", "7"} << QRect(10, 20, 906, 540);
        QTest::newRow("partly outside: moved whole onto the screen")
            << QStringList{"1", "906", "540", "-300", "-20", "7"} << QRect(0, 0, 906, 540);
        // A null expected rectangle means the window was moved onto the primary screen.
        QTest::newRow("right of every screen")
            << QStringList{"1", "906", "540", "5000", "100", "7"} << QRect();
        QTest::newRow("above every screen")
            << QStringList{"1", "906", "540", "0", "-3000", "7"} << QRect();
        // Only a few pixels would show at -900, -530, which is treated like a window off every
        // screen.
        QTest::newRow("only a sliver shows")
            << QStringList{"1", "906", "540", "-900", "-530", "7"} << QRect();
    }
    void storedBounds()
    {
        QFETCH(QStringList, file);
        QFETCH(QRect, expected);
        AppFixture folder(*services);
        const QString path = folder.dir.filePath("Data/FormSize.ini");
        QVERIFY(TextFile::writeLines(path, file));
        // A snapshot taken so the last check can prove that starting only reads the file.
        const QByteArray before = bytes(path);
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        QVERIFY(messages.isEmpty());
        QCOMPARE(frm->styleNo(), file[0].toInt());
        QCOMPARE(frm->monthStr(), u"7"_qs);
        // file.value(6) is empty when there is no seventh line, so only an explicit "1" means
        // maximised.
        QCOMPARE(frm->isMaximized(), file.value(6) == u"1");
        if (frm->isMaximized()) {
            // Sized for the screen before its show; leaving the state restores the bounds.
            QCOMPARE(frm->geometry(), heldByScreen(kAvailable));
            // Leaving the maximised state restores the stored bounds. Polled, because the change
            // may arrive later.
            frm->toggleMaximized();
            QTRY_COMPARE(frm->geometry(), heldByScreen(expected));
        } else if (expected.isNull()) {
            // The whole window is on the primary screen, at its stored size.
            QCOMPARE(frm->size(), QSize(906, 540));
            // Only containment is checked, since the exact place on the screen is the window's
            // choice.
            QVERIFY(kAvailable.contains(frm->geometry()));
        } else {
            QCOMPARE(frm->geometry(), heldByScreen(expected));
        }
        QCOMPARE(bytes(path), before); // read only
    }

    // Each row damages one settings file. The other settings files stay as a valid setup, so the
    // columns show what was read before the damage stopped the reading.
    void damagedSettings_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("styleNo");   // FStyleNo afterwards
        QTest::addColumn<QString>("month"); // FMonthStr afterwards; "now": the current month
        QTest::addColumn<bool>("applied");  // the stored bounds 1000 x 600 at 30, 40
        QTest::newRow("line 3 not a number")
            << "FormSize.ini" << QByteArray("3\r\n1000\r\nbig\r\n30\r\n40\r\n7\r\n") << true << 3
            << "now" << false;
        QTest::newRow("line 5 missing")
            << "FormSize.ini" << QByteArray("2\r\n1000\r\n600\r\n30\r\n") << true << 2 << "now"
            << false;
        // An empty first line is reported, and the style stays 1.
        QTest::newRow("line 1 empty")
            << "FormSize.ini" << QByteArray("\r\n1000\r\n600\r\n30\r\n40\r\n") << true << 1 << "now"
            << false;
        // A missing month is not an error: the bounds apply, and the month is the current one.
        QTest::newRow("line 6 missing")
            << "FormSize.ini" << QByteArray("2\r\n1000\r\n600\r\n30\r\n40\r\n") << false << 2
            << "now" << true;
        // The month is kept as text, so "May" is taken as it stands with no report.
        QTest::newRow("line 6 not a number")
            << "FormSize.ini" << QByteArray("2\r\n1000\r\n600\r\n30\r\n40\r\nMay\r\n") << false << 2
            << "May" << true;
        // The picture list and the bounds are not read for this start.
        QTest::newRow("configSetBg.ini not a number")
            << "configSetBg.ini" << QByteArray("yes\r\n") << true << 1 << "now" << false;
        // "<dir>": a folder in the file's place, which cannot be read; the bounds are not read.
        QTest::newRow("BGPicList.ini unreadable")
            << "BGPicList.ini" << QByteArray("<dir>") << true << 1 << "now" << false;
    }
    // Each row starts the program on one damaged file and checks what is reported, what was read,
    // and that typing into the week still stores a note.
    void damagedSettings()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(bool, reported);
        QFETCH(int, styleNo);
        QFETCH(QString, month);
        QFETCH(bool, applied);
        AppFixture folder(*services);
        const QString data = folder.dir.filePath("Data/");
        // When another file is damaged, a valid FormSize.ini is written first, so a false
        // "applied" proves the bounds were skipped rather than absent.
        if (fileName != u"FormSize.ini")
            QVERIFY(
                TextFile::writeLines(data + "FormSize.ini", {"2", "1000", "600", "30", "40", "7"}));
        // The "<dir>" marker means a folder is made in the file's place instead of writing
        // content.
        const bool folderInPlace = content == "<dir>";
        QVERIFY(folderInPlace ? QDir().mkpath(data + fileName) : put(data + fileName, content));
        // A snapshot for the check that nothing is repaired.
        const QByteArray formSize = bytes(data + "FormSize.ini");
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        // Exactly one message, and it names the damaged file.
        QCOMPARE(messages.size(), reported ? 1 : 0);
        if (reported) QVERIFY(messages[0].contains(fileName));
        QCOMPARE(frm->styleNo(), styleNo);
        QCOMPARE(frm->monthStr(),
                 month == u"now" ? QString::number(services->now().date().month()) : month);
        if (applied) {
            QCOMPARE(frm->geometry(), heldByScreen(QRect(30, 40, 1000, 600)));
        } else {
            // With no bounds applied, the window is centred across the full screen width. For
            // example, a 1280-wide screen would give (1280 − 913) / 2 = 183.
            QCOMPARE(frm->size(), QSize(913, 540)); // the designed size, at least the minimum
            QCOMPARE(frm->x(), (primaryScreen().width() - 913) / 2);
        }
        // Nothing is repaired, and the rest of the window works.
        QCOMPARE(bytes(data + "FormSize.ini"), formSize);
        if (!folderInPlace) QCOMPARE(bytes(data + fileName), content);
        // A bad configSetBg.ini stops the picture list from being written. In the folder row, the
        // folder itself makes the name exist.
        QCOMPARE(QFileInfo::exists(data + "BGPicList.ini"), fileName != u"configSetBg.ini");
        QVERIFY(folder.show());
        // Box 2 stores its note under WeekList[1]'s key: box n belongs to WeekList[n − 1].
        frm->redt(2)->setFocus();
        QTest::keyClicks(frm->redt(2), "ok");
        QCOMPARE(folder.row(WeekList[1].DateKey)->plain, u"ok"_qs);
    }

    // The exit item ends at once and writes no bounds; the close button writes them first, and
    // a file that cannot be written keeps the program open.
    void closeAndExit()
    {
        AppFixture folder(*services);
        const QString path = folder.dir.filePath("Data/FormSize.ini");
        // These stored bounds differ from the ones set below, so any write by the close shows up.
        QVERIFY(TextFile::writeLines(path, {"1", "950", "560", "20", "30", "7"}));
        const QByteArray before = bytes(path);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        // The bounds the close button is expected to write.
        frm->setGeometry(60, 70, 1000, 620);

        // The exit item quits (quits becomes 1) and leaves the file byte for byte as it was.
        frm->popSysset()->findChild<QAction *>("N_ExitPrj")->trigger();
        QCOMPARE(services->quits, 1);
        QCOMPARE(bytes(path), before);

        // Lines 1 and 6 go back as they were read; a maximised window adds line 7 and keeps
        // the bounds it is restored to.
        frm->closeClick();
        QCOMPARE(services->quits, 2);
        QCOMPARE(lines(path), (QStringList{"1", "1000", "620", "60", "70", "7"}));
        frm->toggleMaximized();
        QTRY_VERIFY(frm->isMaximized());
        frm->closeClick();
        QCOMPARE(services->quits, 3);
        // A seventh line "1" marks the maximised state. The bounds are still the restored ones.
        QCOMPARE(lines(path), (QStringList{"1", "1000", "620", "60", "70", "7", "1"}));
        frm->toggleMaximized();
        // Restoring returns to the bounds set before maximising. Polled, because the change may
        // arrive later.
        QTRY_COMPARE(frm->geometry(), QRect(60, 70, 1000, 620));

        QVERIFY(QFile::remove(path));
        // A folder at the file's path makes the write fail.
        QVERIFY(QDir().mkdir(path)); // cannot be replaced
        frm->closeClick();
        // A failed write leaves quits at 3, shows one message naming the file, and keeps the
        // window open.
        QCOMPARE(services->quits, 3);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains(u"FormSize.ini"_qs));
        QVERIFY(frm->isVisible());

        QVERIFY(QDir().rmdir(path));
        // A file that is readable but not writable.
        QVERIFY(put(path, "old\r\n"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        frm->closeClick();
        // Again no quit, and the old content is untouched.
        QCOMPARE(services->quits, 3);
        QCOMPARE(bytes(path), QByteArray("old\r\n"));
    }

    // Each picture of the window shows its own picture, at its size.
    void windowPictures_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("picture");
        // The widget name doubles as the row name. The picture name is given as a UTF-16 literal
        // and turned into a QString.
        const auto row = [](const char *widget, const char16_t *picture) {
            QTest::newRow(widget) << QByteArray(widget) << QString::fromUtf16(picture);
        };
        row("imgLogo", u"logo");
        row("imgAppToDesk", u"btn_apply_normal");
        row("imgAddToDesk", u"btn_addbg_normal");
        row("imgtitle_year1", u"caption_band_top");
        row("imgtitle_year2", u"caption_band_bottom");
        row("imgSelColor", u"sel_day_band");
        row("imgFont", u"tool_font");
        row("imgDate", u"tool_date");
        row("imgRedColor", u"tool_color");
    }
    // Compares a widget's shown picture with the resource of the same name, pixel for pixel.
    void windowPictures()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QString, picture);
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        const QImage expected = KqResources::picture(picture);
        QVERIFY(!expected.isNull());
        QWidget *w = child(frm, widget.constData());
        QPixmap shown;
        // A label shows the pixmap itself. A tool button must be exactly its icon's size, and its
        // icon is rendered at that size. Any other widget leaves shown null, so the final
        // comparison fails.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            shown = label->pixmap();
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            QCOMPARE(tool->iconSize(), expected.size());
            QCOMPARE(tool->size(), expected.size());
            shown = tool->icon().pixmap(tool->iconSize());
        }
        QCOMPARE(shown.toImage(), expected);
    }

    // The title buttons, kept at the top right as the window grows, under events routed
    // through the window as real ones are: each shows its highlight under the pointer and its
    // pressed picture while held, and acts on the release.
    void titleButtons_data()
    {
        QTest::addColumn<QByteArray>("button");
        // Only the top-left corner is compared. For example, close sits at 1100 − 40 = 1060 and
        // minimise at 1100 − 69 = 1031.
        QTest::addColumn<QRect>("place"); // in a window 1100 wide
        QTest::addColumn<QString>("pictures");
        QTest::newRow("close") << QByteArray("img_close") << QRect(1100 - 40, 1, 39, 20)
                               << u"btn_close"_qs;
        QTest::newRow("minimise") << QByteArray("img_mini") << QRect(1100 - 69, 1, 27, 20)
                                  << u"btn_mini"_qs;
    }
    void titleButtons()
    {
        QFETCH(QByteArray, button);
        QFETCH(QRect, place);
        QFETCH(QString, pictures);
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        // Widened to 1100, so the checks prove the buttons follow the right edge.
        frm->resize(1100, 600);
        auto *picture = qobject_cast<QLabel *>(child(frm, button.constData()));
        QCOMPARE(picture->geometry().topLeft(), place.topLeft());
        // A new cacheKey shows that a different pixmap was set.
        const auto shown = [picture] { return picture->pixmap().cacheKey(); };
        // Checks the named state picture. For example, pictures "btn_close" with state "down"
        // gives "btn_close_down".
        const auto showing = [picture, &pictures](const char *state) {
            const QImage expected = KqResources::picture(pictures + u'_' + QLatin1String(state));
            return !expected.isNull() && picture->pixmap().toImage() == expected;
        };
        QVERIFY(showing("normal"));
        const qint64 normal = shown();
        // Events go to the QWindow, so they are delivered to the widget under the point, as real
        // ones are.
        QWindow *window = frm->windowHandle();
        const QPoint p = picture->geometry().center();
        // Starting 30 px above the button makes the next move an entry into it.
        QTest::mouseMove(window, p - QPoint(0, 30));
        QTest::mouseMove(window, p);
        // Polled, because the highlight may follow the enter later.
        QTRY_VERIFY(shown() != normal);
        QVERIFY(showing("highlight"));
        const qint64 highlight = shown();
        QTest::mousePress(window, Qt::LeftButton, {}, p);
        // Pressing shows the third picture and does nothing else yet. The action comes on the
        // release.
        QVERIFY(shown() != normal && shown() != highlight);
        QVERIFY(showing("down"));
        QTest::mouseRelease(window, Qt::LeftButton, {}, p);
        if (button == "img_close") {
            QCOMPARE(services->quits, 1);
            QCOMPARE(lines(folder.dir.filePath("Data/FormSize.ini")).mid(1, 2),
                     (QStringList{"1100", "600"}));
        } else {
            // Minimised, the window stays on the task bar.
            QTRY_VERIFY(frm->windowState() & Qt::WindowMinimized);
            QVERIFY(frm->isVisible());
        }
    }

    // A double click on the title row maximises the window and a second one restores it; below
    // the title row it does nothing.
    void titleRowDoubleClick_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("maximises");
        // Points are in window coordinates of a 906 x 540 window.
        QTest::newRow("title row") << QPoint(300, 40) << true;
        QTest::newRow("beside the options") << QPoint(700, 70) << true;
        QTest::newRow("below the title row") << QPoint(313, 300) << false;
    }
    void titleRowDoubleClick()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, maximises);
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->setGeometry(50, 60, 906, 540);
        // Each point must land on the background itself, not on a child above it.
        QCOMPARE(frm->childAt(at), child(frm, "imgBG"));
        QTest::mouseDClick(frm->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(frm->isMaximized(), maximises);
        if (!maximises) return;
        // No sizing band on a maximised window.
        QVERIFY(!frm->childAt(QPoint(frm->width() - 1, 300)) ||
                frm->childAt(QPoint(frm->width() - 1, 300))->objectName() != u"resizeGrip"_qs);
        QTest::mouseDClick(frm->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!frm->isMaximized());
        // The second double click brings back the bounds set before.
        QTRY_COMPARE(frm->geometry(), QRect(50, 60, 906, 540));
    }

    // Dragged by the background and sized from its edges; where the platform offers no system
    // move or resize (as here), the window follows the mouse itself.
    void dragAndResize()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->setGeometry(50, 60, 906, 540);

        QWidget *bg = child(frm, "imgBG");
        // Nothing on the background at this point, so the press goes to the background.
        QCOMPARE(bg->childAt(QPoint(300, 40)), nullptr);
        QCOMPARE(frm->childAt(QPoint(300, 40)), bg); // between the logo and the date
        QTest::mousePress(bg, Qt::LeftButton, {}, {300, 40});
        QTest::mouseMove(bg, {330, 60});
        QTest::mouseRelease(bg, Qt::LeftButton, {}, {330, 60});
        // The drag moved 30, 20, so the window moves from 50, 60 to 80, 80.
        QTRY_COMPARE(frm->pos(), QPoint(80, 80));

        // The right edge and the bottom-right corner, within the outer three pixels.
        QWidget *right = frm->childAt(QPoint(905, 300));
        QVERIFY(right && right->objectName() == u"resizeGrip"_qs);
        QCOMPARE(right->cursor().shape(), Qt::SizeHorCursor);
        QTest::mousePress(right, Qt::LeftButton, {}, {1, 5});
        QTest::mouseMove(right, {101, 5});
        QTest::mouseRelease(right, Qt::LeftButton, {}, {101, 5});
        // The band moved 100 to the right, so the width goes from 906 to 1006. The height is
        // unchanged.
        QTRY_COMPARE(frm->size(), QSize(1006, 540));
        // The right panel starts at x 317 and leaves 2 px at the right.
        QCOMPARE(frm->pnlRight()->width(), 1006 - 317 - 2);
        QWidget *corner = frm->childAt(QPoint(1004, 538));
        QVERIFY(corner && corner->objectName() == u"resizeGrip"_qs);
        // The corner band sizes both ways.
        QTest::mousePress(corner, Qt::LeftButton, {}, {5, 5});
        QTest::mouseMove(corner, {-195, 65}); // narrower than the minimum: held there
        QTest::mouseRelease(corner, Qt::LeftButton, {}, {-195, 65});
        // The drag of −200, +60 asks for 806 x 600; the width is held at the 906 minimum.
        QTRY_COMPARE(frm->size(), QSize(906, 600));
        // Sizing from the bottom-right corner never moves the top-left corner.
        QCOMPARE(frm->pos(), QPoint(80, 80));
        // The boxes are not covered by the band.
        QVERIFY(!frm->childAt(QPoint(880, 300))->objectName().startsWith(u"resize"_qs));
    }

    // Where every part of the window sits at the first-run size and after a resize.
    void layout_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("pnlRight");
        QTest::addColumn<QList<int>>("separators");
        // pnlRight is 319 narrower and 85 lower than the window. For example, 906 gives 587 and
        // 540 gives 455. The separators fit (width − 5) / 3 + 1 and twice that: 587 − 5 = 582, and
        // 582 / 3 + 1 = 195, then 390.
        QTest::newRow("minimum") << QSize(906, 540) << QRect(317, 80, 587, 455)
                                 << QList<int>{195, 390};
        QTest::newRow("designed width")
            << QSize(913, 540) << QRect(317, 80, 594, 455) << QList<int>{197, 394};
        QTest::newRow("large") << QSize(1317, 700) << QRect(317, 80, 998, 615)
                               << QList<int>{332, 664};
    }
    void layout()
    {
        QFETCH(QSize, window);
        QFETCH(QRect, pnlRight);
        QFETCH(QList<int>, separators);
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->resize(window);
        QCOMPARE(frm->size(), window);
        QCOMPARE(frm->pnlRight()->geometry(), pnlRight);
        QCOMPARE(child(frm->pnlRight(), "pnl_yearLine1")->x(), separators[0]);
        QCOMPARE(child(frm->pnlRight(), "pnl_yearLine2")->x(), separators[1]);
        QCOMPARE(frm->pnlLeft()->geometry(), QRect(2, 80, 311, 441));
        QCOMPARE(frm->chnRili()->geometry(), QRect(0, 0, 311, 253));
        QCOMPARE(frm->pnlWeb()->geometry(), QRect(2, 253, 298, 40));
        QCOMPARE(frm->pnlWeb()->view()->geometry(), QRect(-14, -19, 2013, 844));
        QCOMPARE(child(frm, "imgAddToDesk")->geometry(), QRect(62, 312, 176, 50));
        QCOMPARE(child(frm, "imgLogo")->geometry(), QRect(55, 11, 210, 56));
        QCOMPARE(child(frm, "lblDateTime")->pos(), QPoint(343, 19));
        // Right-anchored parts move by the window's difference from the designed 913. At 906, dx =
        // −7, so imgAppToDesk sits at 818.
        const int dx = window.width() - 913;
        QCOMPARE(child(frm, "imgAppToDesk")->geometry(), QRect(825 + dx, 49, 84, 29));
        QCOMPARE(child(frm, "lblSet")->pos(), QPoint(761 + dx, 60));
        // The background covers the whole window.
        QCOMPARE(child(frm, "imgBG")->geometry(), frm->rect());
        // The background shows its opaque picture stretched smoothly over the whole window.
        QImage stretched = QImage(u":/images/bg_main.png"_qs)
                               .convertToFormat(QImage::Format_RGB32)
                               .scaled(window, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
        stretched.setColorSpace({}); // as drawn on the screen
        QCOMPARE(child(frm, "imgBG")->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 stretched);
        // The boxes fill the columns between the separators.
        const QRect box3 = frm->redt(3)->geometry();
        // The third column's box starts one pixel past the second separator.
        QCOMPARE(box3.x(), separators[1] + 1);
        // For example, 587 gives 582 / 3 − 4 = 190.
        QCOMPARE(box3.width(), (pnlRight.width() - 5) / 3 - 4);
        // The last box ends 5 px above the panel's bottom.
        QCOMPARE(frm->redt(6)->geometry().bottom() + 1, pnlRight.height() - 5);
    }

    void optionsMenu()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        auto *lblSet = frm->findChild<QLabel *>("lblSet");
        // The label's text starts with a bar, and it shows a pointing hand as its cursor.
        QCOMPARE(lblSet->text(), u"|  选项"_qs);
        QCOMPARE(lblSet->cursor().shape(), Qt::PointingHandCursor);
        QStringList items;
        for (QAction *a : frm->popSysset()->actions())
            items << a->objectName() + '=' + (a->isSeparator() ? u"-"_qs : a->text());
        // The whole menu in order, with separators shown as "-" under their object names.
        QCOMPARE(
            items,
            (QStringList{u"N_DataOut=内   容   导   出"_qs, u"N_Find=查找记事"_qs,
                         u"N_PrintWeek=打印本周…"_qs, u"N_ExportPdf=导出 PDF…"_qs,
                         u"N_ExportAll=导出全部记事…"_qs, u"N_BgTransparent=背景透明度调节"_qs,
                         u"N_WorkdayMarks=显示休班标记"_qs, u"N8=-"_qs, u"N7=登陆密码"_qs,
                         u"N_Backup=备份与恢复"_qs, u"N_Anniversaries=纪念日"_qs,
                         u"N_SyncSet=同步设置…"_qs, u"N_SyncNow=立即同步"_qs, u"N_help=帮助说明"_qs,
                         u"N_Submit=意见反馈"_qs, u"N4=-"_qs, u"N_ExitPrj=退出程序"_qs}));

        // It opens under the label's bottom-left corner.
        frm->move(-400, 0); // room for the menu on the small test screen
        QPoint at;
        const QString popup = popupDuring([&] {
            QTest::mouseClick(lblSet, Qt::LeftButton, {}, {5, 5});
            // Gives the menu time to show before its position is read.
            QTest::qWait(20);
            at = frm->popSysset()->pos();
        });
        QCOMPARE(popup, u"popSysset"_qs);
        // The label's bottom-left corner in screen coordinates.
        QCOMPARE(at, lblSet->mapToGlobal(QPoint(0, lblSet->height())));

        // With no web host, the help items open the pages shipped in the program folder.
        Opened opened;
        // file: addresses now go to Opened::open instead of being opened.
        QDesktopServices::setUrlHandler("file", &opened, "open");
        frm->popSysset()->findChild<QAction *>("N_help")->trigger();
        frm->popSysset()->findChild<QAction *>("N_Submit")->trigger();
        // Removed again, so later tests open files normally.
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(opened.urls, (QList<QUrl>{WebLinks::helpUrl(), WebLinks::feedbackUrl()}));
        // The help page lies inside this test's temporary program folder.
        QVERIFY(opened.urls[0].toLocalFile().startsWith(folder.dir.path()));
        QCOMPARE(services->quits, 0);
    }

    void transparencyColoursTheBoxes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QColor>("colour");
        // "1" leaves the palette's base colour. "0" gives the boxes a light grey of 247, 247, 247.
        QTest::newRow("full") << QByteArray("1\r\n")
                              << QApplication::palette().color(QPalette::Base);
        QTest::newRow("half") << QByteArray("0\r\n") << QColor(247, 247, 247);
    }
    void transparencyColoursTheBoxes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QColor, colour);
        AppFixture folder(*services);
        QVERIFY(put(folder.dir.filePath("Data/SetTrans.ini"), file));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        // All six boxes share the colour.
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(frm->redt(n)->backgroundColor(), colour);
    }

    // The click takes the focus from the box first, so its week is saved before the calendar
    // moves to the other week; a Sunday marks the Saturday/Sunday band.
    void sundayClickInTheCalendar()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        // Shown and made active, so clicking the calendar takes the keyboard focus from the box as
        // a real click does.
        frm->show();
        QVERIFY(QTest::qWaitForWindowActive(frm));
        // Tuesday 2011-07-05; its week begins on Monday 20110704.
        frm->chnRili()->setDateTime(value(2011, 7, 5));
        QCOMPARE(WeekList[0].DateKey, u"20110704"_qs);
        frm->redt(2)->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(frm->redt(2), "tue");

        QStringList order;
        // Records whether the box's exit or the calendar's change comes first.
        connect(frm->redt(2), &TNoteBox::exited, this, [&] { order << "exit"; });
        connect(frm->chnRili(), &TChnCalendar::OnChange, this, [&] { order << "change"; });
        auto *grid = frm->chnRili()->findChild<TDateGrid *>("FGrid");
        int entry = 0;
        // The grid entry of 3 July, found through the Used cells.
        for (int t = 1; t <= 37 && !entry; ++t)
            if (frm->chnRili()->Cell(t).Used && frm->chnRili()->Cell(t).DayOfMonth == 3) entry = t;
        QVERIFY(entry);
        const QPoint cell = CellOfEntry(entry);
        QCOMPARE(cell.x(), 1); // the Sunday column
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(cell.x(), cell.y()).center());

        // The box is left, and its note saved, before the calendar changes.
        QCOMPARE(order, (QStringList{"exit", "change"}));
        QCOMPARE(DateKeyOf(frm->selectedDateTime()), u"20110703"_qs);
        // Sunday 3 July belongs to the week starting Monday 27 June.
        QCOMPARE(WeekList[0].DateKey, u"20110627"_qs);
        // The text typed on the first week was saved under 20110705.
        QCOMPARE(folder.row("20110705")->plain, u"tue"_qs);
        // Box 2 now holds 28 June, which has no note.
        QCOMPARE(frm->redt(2)->toPlainText(), QString());
        QWidget *band = child(frm->pnlRight(), "imgSelColor");
        QVERIFY(band->isVisible());
        const int line2 = child(frm->pnlRight(), "pnl_yearLine2")->x();
        // The Saturday/Sunday band sits just right of the second separator, level with the lower
        // caption band.
        QCOMPARE(band->geometry().topLeft(),
                 QPoint(line2 + 1, child(frm->pnlRight(), "imgtitle_year2")->y()));

        // Back to the first week: the note is there.
        frm->chnRili()->setDateTime(value(2011, 7, 8));
        QCOMPARE(frm->redt(2)->toPlainText(), u"tue"_qs);
        // A Friday puts the band just right of the first separator.
        QCOMPARE(band->geometry().x(), child(frm->pnlRight(), "pnl_yearLine1")->x() + 1);
    }

    // Days with notes are marked in the calendar from the database, and the marks follow the
    // saves: the first text marks a day at once, an emptied note loses its mark.
    void noteMarksFollowSaves()
    {
        AppFixture folder(*services);
        // 20110816 has ContentBak made of a blank and CR LF only. Its mark is checked to be absent
        // below, even though Content is "x".
        QVERIFY2(folder.exec({u"insert into tb_NewKQ (YearMonthStr, Content, ContentBak) values "
                              "('20110815', 'x', 'x'), ('20110816', 'x', ' '||char(13, 10))"_qs}),
                 qPrintable(folder.lastError));
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        frm->show();
        QVERIFY(QTest::qWaitForWindowActive(frm));
        frm->chnRili()->setDateTime(value(2011, 7, 5));
        const auto marked = [frm](int day) { return shownDay(frm, day).HasNote; };
        QVERIFY(!marked(5));
        frm->redt(2)->setFocus();
        QTest::keyClicks(frm->redt(2), "tue");
        // The first keystrokes mark the day at once; no focus change is needed.
        QVERIFY(marked(5));
        // Saturday's box holds Sunday's note too.
        frm->redt(6)->setFocus();
        QTest::keyClicks(frm->redt(6), "weekend");
        // Saturday 9 and Sunday 10 July are both marked from the one box.
        QVERIFY(marked(9));
        QVERIFY(marked(10));

        frm->redt(2)->setFocus();
        frm->redt(2)->selectAll();
        QTest::keyClick(frm->redt(2), Qt::Key_Delete);
        // Deleting all the text removes the mark.
        QVERIFY(!marked(5));
        QTest::keyClicks(frm->redt(2), "  ");
        QVERIFY(!marked(5)); // blanks only are empty
        QVERIFY(marked(9));
        // The blanks are stored even though they carry no mark.
        QCOMPARE(folder.row("20110705")->plain, u"  "_qs);

        // The marks of August 2011 come from the rows inserted before the start.
        frm->chnRili()->setDateTime(value(2011, 8, 20));
        QVERIFY(marked(15));
        QVERIFY(!marked(16));
        QVERIFY(!marked(20));
    }

    // A restore and a change of the kept days give the calendar their marks at once, and the
    // month moved to shows its own.
    void marksFollowRestoreAndKeptDays()
    {
        AppFixture folder(*services);
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        const auto marked = [frm](int day) { return shownDay(frm, day).HasNote; };
        // Today is Wednesday 2026-06-17; the backup holds Monday's note only.
        frm->redt(1)->setFocus();
        QTest::keyClicks(frm->redt(1), "monday");
        // The backup is taken while only Monday 15 has a note.
        const TNoteBackup::Result backup = TNoteBackup::make(
            *frm->session().database(), services->now(), TNoteBackup::Kind::Manual);
        QVERIFY(backup.ok);
        frm->redt(3)->setFocus();
        QTest::keyClicks(frm->redt(3), "wednesday");
        frm->redt(1)->selectAll();
        QTest::keyClick(frm->redt(1), Qt::Key_Delete);
        QVERIFY(!marked(15));
        QVERIFY(marked(17));
        // The restore brings back Monday's note and drops Wednesday's, and the marks follow
        // without a reload.
        QVERIFY(frm->restoreBackup(backup.path).ok);
        QVERIFY(marked(15));
        QVERIFY(!marked(17));

        QString error;
        // Adds a memorial for 26 June and one for 27 July.
        for (const int month : {6, 7}) {
            AnniversaryEntry entry;
            entry.name = u"纪念日%1"_qs.arg(month);
            entry.kind = AnniversaryKind::Memorial;
            entry.date = {false, month, 20 + month};
            QVERIFY2(AnniversaryStore::add(frm->notesHandle(), entry, &error), qPrintable(error));
        }
        // Not shown yet: the calendar takes them only after anniversariesChanged().
        QVERIFY(shownDay(frm, 26).Anniversaries.isEmpty());
        frm->anniversariesChanged();
        QVERIFY(shownDay(frm, 26).Anniversaries.join(u'|').contains(u"纪念日6"_qs));
        QVERIFY(shownDay(frm, 27).Anniversaries.isEmpty());
        // July shows its own anniversary, and no note mark on the 15th.
        frm->chnRili()->setDateTime(value(2026, 7, 1));
        QVERIFY(shownDay(frm, 26).Anniversaries.isEmpty());
        QVERIFY(shownDay(frm, 27).Anniversaries.join(u'|').contains(u"纪念日7"_qs));
        QVERIFY(!marked(15));
        frm->chnRili()->setDateTime(value(2026, 6, 1));
        QVERIFY(marked(15));
    }

    void stripOffline_data()
    {
        QTest::addColumn<bool>("localPage");
        QTest::newRow("local page") << true;
        QTest::newRow("no local page") << false;
    }
    void stripOffline()
    {
        QFETCH(bool, localPage);
        // Runs only when the program was built with no web host.
        if (!WebLinks::configuredHost().isEmpty()) QSKIP("built with a web host");
        AppFixture folder(*services);
        const QString page = WebLinks::localPagePath();
        // The local page is written before the start, so the strip loads it.
        if (localPage) QVERIFY(put(page, "<html><body><p>本地页面</p></body></html>"));
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        WebLinkView *view = frm->pnlWeb()->view();
        if (localPage) {
            // Polled, because the page loads after the window shows.
            QTRY_COMPARE(view->currentUrl(), QUrl::fromLocalFile(page));
            QVERIFY(view->toPlainText().contains(u"本地页面"_qs));
        } else {
            // Waits, then expects the strip to show "about:blank".
            QTest::qWait(300);
            QCOMPARE(view->currentUrl(), QUrl(u"about:blank"_qs));
        }
    }

    // No menu in the strip; the boxes keep theirs.
    void rightClick()
    {
        AppFixture folder(*services);
        QVERIFY(put(WebLinks::localPagePath(), "<p>page text</p>"));
        TMainFrm *frm = folder.start();
        QVERIFY(frm);
        frm->show();
        QVERIFY(QTest::qWaitForWindowActive(frm));
        WebLinkView *view = frm->pnlWeb()->view();
        // Polled until the local page's text has loaded.
        QTRY_VERIFY(view->toPlainText().contains(u"page text"_qs));
        // Press, an explicit context-menu event and release, sent so that the target gets the
        // context-menu request. Returns the name of any popup.
        const auto rightClickOn = [](QWidget *target, QPoint pos) {
            return popupDuring([&] {
                QTest::mousePress(target, Qt::RightButton, {}, pos);
                QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
                QApplication::sendEvent(target, &event);
                QTest::mouseRelease(target, Qt::RightButton, {}, pos);
            });
        };
        view->setFocus();
        // The strip opens no menu.
        QCOMPARE(rightClickOn(view->viewport(),
                              view->viewport()->mapFrom(frm->pnlWeb(), QPoint(20, 20))),
                 QString());
        frm->redt(4)->setFocus();
        // The box opens a menu of some kind. When the window has one named pmDeskTopMonCal, it
        // must be that one.
        const QString boxMenu = rightClickOn(frm->redt(4)->viewport(), {20, 20});
        QVERIFY(!boxMenu.isEmpty());
        if (frm->findChild<QMenu *>("pmDeskTopMonCal")) QCOMPARE(boxMenu, u"pmDeskTopMonCal"_qs);
    }

    void password_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("accepted") << true;
    }
    // The week is loaded before the prompt, the window is never shown before the password is
    // accepted, and a cancelled prompt ends the start with nothing shown.
    void password()
    {
        QFETCH(bool, accept);
        AppFixture folder(*services);
        // Turns the start password on, with "Secret 1".
        QVERIFY(LoginFile::write(true, u"Secret 1"_qs));
        TNotebookApp &app = folder.app();
        // The prompt runs its own loop, driven by the timer below.
        services->modalRunner = [](QDialog &dialog) { return dialog.exec(); };
        QString weekAtPrompt;
        bool windowShownAtPrompt = true;
        bool promptSeen = false;
        QTimer::singleShot(0, this, [&] {
            auto *prompt = qobject_cast<TLockLogin *>(QApplication::activeModalWidget());
            if (!prompt) return;
            promptSeen = true;
            // The week key seen while the prompt is open.
            weekAtPrompt = WeekList[0].DateKey;
            windowShownAtPrompt = false;
            // Any visible top-level widget other than the prompt counts as shown.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != prompt && w->isVisible()) windowShownAtPrompt = true;
            auto *box = prompt->findChild<QLineEdit *>("edtPW");
            // A wrong case is refused with one message, checked after the start.
            QTest::keyClicks(box, "secret 1"); // the case counts
            QTest::keyClick(box, Qt::Key_Return);
            if (accept) {
                box->clear();
                QTest::keyClicks(box, "Secret 1");
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                QTest::mouseClick(prompt->findChild<QPushButton *>("spdCancel"), Qt::LeftButton);
            }
            // Makes sure the prompt's loop ends, so start() returns.
            if (prompt->isVisible()) prompt->reject();
        });
        const TNotebookApp::Outcome outcome = app.start();
        QVERIFY(promptSeen);
        TWeekList today;
        BuildWeek(today, ValueOfDateTime(services->now()));
        QCOMPARE(weekAtPrompt, today[0].DateKey);
        QVERIFY(!windowShownAtPrompt);
        QCOMPARE(messages, QStringList{u"密码不正确,请重新输入登录密码!"_qs});
        if (!accept) {
            QCOMPARE(outcome, TNotebookApp::Outcome::Refused);
            // A refused start leaves no main window, nothing visible, and no FormSize.ini.
            QVERIFY(!app.MainFrm());
            for (QWidget *w : QApplication::topLevelWidgets())
                QVERIFY(!w->isVisible());
            QVERIFY(!QFileInfo::exists(folder.dir.filePath("Data/FormSize.ini")));
            return;
        }
        QCOMPARE(outcome, TNotebookApp::Outcome::Running);
        // Accepted, the start reports Running, but the window is not shown yet.
        QVERIFY(!app.MainFrm()->isVisible());
        QVERIFY(QFileInfo::exists(folder.dir.filePath("Data/FormSize.ini")));
        // The setting window belongs to the options menu; it is made after the first frame.
        QTRY_VERIFY(app.MainFrm()->pwsetFrm());
        QCOMPARE(app.MainFrm()->pwsetFrm()->parentWidget(), app.MainFrm());
    }

    // The apply button on the real week panel: confirmation, capture, blend, install.
    void applyToDesktop()
    {
        AppFixture folder(*services);
        // A solid 1280 x 800 picture, stored as a 24-bit A1.bmp.
        QImage background(1280, 800, QImage::Format_RGB32);
        background.fill(qRgb(90, 140, 200));
        QDir(folder.dir.path()).mkpath("source/DeskTopBG");
        QVERIFY(BmpFile::write(background, folder.dir.filePath("source/DeskTopBG/A1.bmp"), 24));
        QStringList installed;
        // Records the path instead of changing the desktop, and reports success.
        services->installer = [&](const QString &path) {
            installed << path;
            return DesktopWallpaper::Result{true, {}};
        };
        int confirmations = 0;
        // Counts each confirmation, presses its btnok, and rejects it if it is still open, so the
        // call never waits.
        services->modalRunner = [&](QDialog &dialog) {
            ++confirmations;
            dialog.show();
            if (auto *ok = dialog.findChild<QPushButton *>("btnok")) ok->click();
            if (dialog.isVisible()) dialog.reject();
            return dialog.result();
        };
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        frm->redt(1)->setFocus();
        QTest::keyClicks(frm->redt(1), "wallpaper note");
        QTest::mouseClick(child(frm, "imgAppToDesk"), Qt::LeftButton, {}, {20, 10});
        // Waits until the apply has finished.
        QTRY_VERIFY(!frm->wallpaper().applying());

        QCOMPARE(confirmations, 1);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0)));
        const QString pictures = folder.dir.filePath("source/DeskTopBG/");
        // Only the blended Mix.bmp is installed.
        QCOMPARE(installed, QStringList{pictures + "Mix.bmp"});
        const std::optional<QImage> content = BmpFile::read(pictures + "Content.bmp");
        QVERIFY(content);
        // The captured week is pnlRight's size in device pixels.
        QCOMPARE(content->size(), frm->pnlRight()->size() * frm->devicePixelRatio());
        const std::optional<QImage> mix = BmpFile::read(pictures + "Mix.bmp");
        QVERIFY(mix);
        QCOMPARE(mix->size(), QSize(1280, 800));
        // The week was laid over the background: some pixels differ from it.
        int changed = 0;
        // Samples every seventh pixel of the place the week takes: 30 px from the top and 50 px
        // from the right edge.
        for (int y = 30; y < 30 + content->height(); y += 7)
            for (int x = 1280 - 50 - content->width(); x < 1280 - 50; x += 7)
                changed += mix->pixel(x, y) != background.pixel(0, 0);
        QVERIFY(changed > 0);
    }

    // A desktop that takes 5 s to answer: the window goes on answering and saves what is
    // typed meanwhile; the button is busy and deaf until the answer, then the rotation follows.
    void applyWhileTheDesktopIsSlow()
    {
        AppFixture folder(*services);
        QDir(folder.dir.path()).mkpath("source/DeskTopBG");
        QImage background(1280, 800, QImage::Format_RGB32);
        background.fill(qRgb(90, 140, 200));
        for (const char *name : {"A1.bmp", "B.bmp"})
            QVERIFY(
                BmpFile::write(background, folder.dir.filePath("source/DeskTopBG/") + name, 24));
        // The three lines, with configSetBg.ini set to "0", give FBgIndex 2 at the start.
        QVERIFY(TextFile::writeLines(folder.dir.filePath("Data/BGPicList.ini"),
                                     {"A1.bmp", "A1.bmp", "B.bmp"}));
        QVERIFY(TextFile::writeLines(folder.dir.filePath("Data/configSetBg.ini"), {"0"}));
        // The checks below run while the installer sleeps, so the installer runs off this thread;
        // the flag is atomic.
        std::atomic<bool> desktopWorking = false;
        services->installer = [&](const QString &) {
            desktopWorking = true;
            QThread::sleep(5);
            desktopWorking = false;
            return DesktopWallpaper::Result{true, {}};
        };
        TMainFrm *frm = folder.startShown();
        QVERIFY(frm);
        QCOMPARE(frm->wallpaper().FBgIndex, 2);
        QWidget *button = child(frm, "imgAppToDesk");

        QTest::mouseClick(button, Qt::LeftButton, {}, {20, 10});
        // Still applying right after the click, with the button disabled and a busy cursor.
        QVERIFY(frm->wallpaper().applying());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->cursor().shape(), Qt::BusyCursor);
        bool timerRan = false;
        // A timer firing proves that the event loop keeps running during the install.
        QTimer::singleShot(10, frm, [&] { timerRan = true; });
        QTRY_VERIFY(timerRan);
        frm->redt(3)->setFocus();
        QTest::keyClicks(frm->redt(3), "typed meanwhile");
        // The text typed meanwhile is already stored.
        const std::optional<NoteRow> row = folder.row(WeekList[2].DateKey);
        QVERIFY(row);
        QCOMPARE(row->plain, QStringLiteral("typed meanwhile"));
        QVERIFY(desktopWorking);
        QCOMPARE(frm->wallpaper().FBgIndex, 2);
        // Clicked again while busy; the single install below shows that this click is ignored.
        QTest::mouseClick(button, Qt::LeftButton, {}, {20, 10});

        // The timeout is well past the installer's 5 s sleep.
        QTRY_VERIFY_WITH_TIMEOUT(!frm->wallpaper().applying(), 15000);
        QCOMPARE(services->installed().size(), 1);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        // The index moves from 2 to 1 only once the desktop has answered.
        QCOMPARE(frm->wallpaper().FBgIndex, 1);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0)));
    }

private:
    // The messages the tests read as those shown to the user.
    QStringList messages;
    // Replaced in each init(), which destroys the previous services.
    std::unique_ptr<FakeServices> services;
};

// A full QApplication, since these tests make widgets.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
