/*
 * Tests TWallpaperFlow, the sequence that applies a background to the desktop, through
 * WallpaperFixture. The fixture supplies the data and picture folders, answers modal dialogs
 * through fx.answer, counts them in modalRuns and collects message boxes in messages. Installs
 * replaces fx.services.installer, so the desktop's answer is recorded without touching the
 * session. A test writes backgrounds and BGPicList.ini, builds the flow from fx.services and loads
 * its settings and list. It then calls imgAppToDeskClick with a WeekPanel and waits through
 * applying() for the worker thread to finish. The checks cover the two settings files, the BMP and
 * JPEG files written, the background index rotation and the refusals.
 */
#include "deskbgsetfrm.h"
#include "fifoguard.h"
#include "inforfrm.h"
#include "settransfrm.h"
#include "wallpaperfixture.h"
#include "wallpaperflow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <atomic>

namespace
{

// Stands in for the main window's week panel: white, with one black caption.
class WeekPanel : public QWidget
{
public:
    // A white 594 x 445 panel with a black 60 x 20 caption at (10, 4). Captures of it are checked
    // at (20, 10) for black and elsewhere for white.
    WeekPanel()
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        resize(594, 445);
        auto *caption = new QLabel(this);
        caption->setGeometry(10, 4, 60, 20);
        caption->setAutoFillBackground(true);
        QPalette black = caption->palette();
        black.setColor(QPalette::Window, Qt::black);
        caption->setPalette(black);
    }
};

// The desktop, answering on the apply's worker thread; read once the apply has ended.
struct Installs {
    // Filled on the worker thread, so it is read only after applying() turns false.
    QStringList paths;
    bool succeed = true;
    // The installer lambda captures this. Each test therefore declares Installs before the flow,
    // so it outlives the flow's last use of it.
    explicit Installs(WallpaperFixture &fx)
    {
        fx.services.installer = [this](const QString &path) {
            paths << path;
            return succeed ? DesktopWallpaper::Result{true, {}}
                           : DesktopWallpaper::Result{false, QStringLiteral("桌面拒绝")};
        };
    }
};

// A1, B and C in the list, the program just started: C is the next background.
void threeBackgrounds(WallpaperFixture &fx)
{
    for (const char *name : {"A1.bmp", "B.bmp", "C.bmp"})
        QVERIFY(fx.background(QString::fromLatin1(name), {800, 600}, qRgb(100, 100, 100)));
    // The first line, then three entries. With the program just started, the flow takes entry 3,
    // C.bmp, as the next background.
    QVERIFY(fx.put(fx.data("BGPicList.ini"), fx.crlf({"A1.bmp", "A1.bmp", "B.bmp", "C.bmp"})));
}

// The apply button, then the desktop's answer.
void clickApply(TWallpaperFlow &flow, QWidget *panel)
{
    flow.imgAppToDeskClick(panel, nullptr);
    // QTRY_VERIFY processes events while it waits, up to its default limit, so the worker's answer
    // can reach the flow.
    QTRY_VERIFY(!flow.applying());
}

void click(QDialog &d, const char *name)
{
    // The button is found by object name. An absent name fails the test and prints the name.
    QAbstractButton *b = d.findChild<QAbstractButton *>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

int bitsPerPixel(const QByteArray &bmp)
{
    // Offset 28 of a BMP holds its bits per pixel.
    return qFromLittleEndian<quint16>(bmp.constData() + 28);
}

bool near(QRgb a, QRgb b)
{
    // A tolerance of 3 per channel absorbs JPEG loss and rounding in blending.
    return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 &&
           qAbs(qBlue(a) - qBlue(b)) <= 3;
}

} // namespace

class TstWallpaperFlow : public QObject
{
    Q_OBJECT
private slots:
    void confirmationSetting_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" : no file
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("ask");
        // A missing file is created with "1\r\n" and means ask.
        QTest::newRow("missing: created with 1") << QByteArray("-") << true << true;
        QTest::newRow("1") << QByteArray("1\r\n") << true << true;
        // Any positive value asks and zero or a negative value does not. Text that is not a number
        // fails the load with an error, keeps asking and leaves the file untouched.
        QTest::newRow("5") << QByteArray("5\r\n") << true << true;
        QTest::newRow("0") << QByteArray("0\r\n") << true << false;
        QTest::newRow("-3") << QByteArray("-3\r\n") << true << false;
        QTest::newRow("not a number") << QByteArray("yes\r\n") << false << true;
        QTest::newRow("empty file") << QByteArray() << false << true;
    }
    void confirmationSetting()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loads);
        QFETCH(bool, ask);
        WallpaperFixture fx;
        if (content != "-") QVERIFY(fx.put(fx.data("configSetBg.ini"), content));
        TWallpaperFlow flow(fx.services);
        QString error;
        QCOMPARE(flow.LoadConfigSetBg(&error), loads);
        QCOMPARE(error.isEmpty(), loads);
        QCOMPARE(flow.ShowSetBgInfo, ask);
        QCOMPARE(flow.SetBgConfirmed, false);
        QCOMPARE(flow.ConfigSetBgFile, fx.data("configSetBg.ini"));
        QCOMPARE(fx.bytes(fx.data("configSetBg.ini")),
                 content == "-" ? QByteArray("1\r\n") : content);
    }

    void confirmationWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("askAfter");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("cancel") << "btncancel" << false << false << true << QByteArray("1\r\n");
        // Closing in any way other than OK applies nothing, even with the box ticked. The tick is
        // only written to the file on OK.
        QTest::newRow("X") << "btnClose" << true << false << true << QByteArray("1\r\n");
        QTest::newRow("Escape") << "Escape" << true << false << true << QByteArray("1\r\n");
        QTest::newRow("closed by the window system")
            << "close" << true << false << true << QByteArray("1\r\n");
        QTest::newRow("OK") << "btnok" << false << true << true << QByteArray("1\r\n");
        QTest::newRow("OK, do not ask again")
            << "btnok" << true << true << false << QByteArray("0\r\n");
    }
    void confirmationWindow()
    {
        QFETCH(QString, button);
        QFETCH(bool, tick);
        QFETCH(bool, applied);
        QFETCH(bool, askAfter);
        QFETCH(QByteArray, file);
        WallpaperFixture fx;
        Installs installs(fx);
        QVERIFY(fx.background("A1.bmp", {1024, 768}, qRgb(90, 140, 200)));
        TWallpaperFlow flow(fx.services);
        QVERIFY(flow.LoadConfigSetBg());
        QVERIFY(flow.LoadPicBGList(false));
        WeekPanel panel;
        // The dialog must have its fixed size. It is answered through its own controls so the
        // flow's handling of each one is run.
        fx.answer = [&](QDialog &d) {
            QCOMPARE(d.size(), QSize(344, 156));
            d.findChild<QCheckBox *>(QStringLiteral("chkSetBgInfo"))->setChecked(tick);
            if (button == u"Escape")
                QTest::keyClick(&d, Qt::Key_Escape);
            else if (button == u"close")
                d.close();
            else
                click(d, button.toLatin1().constData());
        };
        flow.SetBgConfirmed = true; // an earlier answer must not carry over
        clickApply(flow, &panel);
        // The dialog ran exactly once, despite SetBgConfirmed being set beforehand.
        QCOMPARE(fx.modalRuns, 1);
        QCOMPARE(installs.paths.size(), applied ? 1 : 0);
        // Content.bmp is written only when the user confirmed.
        QCOMPARE(QFile::exists(fx.pictures() + "Content.bmp"), applied);
        QCOMPARE(flow.SetBgConfirmed, applied);
        QCOMPARE(flow.ShowSetBgInfo, askAfter);
        QCOMPARE(fx.bytes(fx.data("configSetBg.ini")), file);
        QVERIFY(fx.messages.isEmpty());

        clickApply(flow, &panel); // asks again only when still configured so
        QCOMPARE(fx.modalRuns, askAfter ? 2 : 1);
        // The tick is kept from one showing to the next.
        QCOMPARE(
            flow.InforFrm().findChild<QCheckBox *>(QStringLiteral("chkSetBgInfo"))->isChecked(),
            tick);
    }

    void applyWritesThePictures()
    {
        WallpaperFixture fx;
        Installs installs(fx);
        QVERIFY(fx.background("A1.bmp", {1024, 768}, qRgb(90, 140, 200)));
        TWallpaperFlow flow(fx.services);
        QVERIFY(flow.LoadPicBGList(false));
        // With ShowSetBgInfo false no dialog is shown and the apply goes straight ahead.
        flow.ShowSetBgInfo = false;
        WeekPanel panel;
        clickApply(flow, &panel);
        QVERIFY2(fx.messages.isEmpty(), qPrintable(fx.messages.value(0)));
        // The desktop is given Mix.bmp, the blend of the capture and the background.
        QCOMPARE(installs.paths, QStringList{fx.pictures() + "Mix.bmp"});

        const QByteArray content = fx.bytes(fx.pictures() + "Content.bmp");
        // The capture is stored at 32 bits and the blend at 24.
        QCOMPARE(bitsPerPixel(content), 32);
        const std::optional<QImage> contentImage = BmpFile::read(fx.pictures() + "Content.bmp");
        QCOMPARE(contentImage->size(), QSize(594, 445));
        QCOMPARE(contentImage->pixel(20, 10), qRgb(0, 0, 0));
        QCOMPARE(contentImage->pixel(300, 300), qRgb(255, 255, 255));

        const QByteArray jpeg = fx.bytes(fx.pictures() + "Mix.Jpg");
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        // Mix.Jpg must contain a baseline frame marker and no progressive one.
        QVERIFY(jpeg.contains("\xFF\xC0"));
        QVERIFY(!jpeg.contains("\xFF\xC2"));

        const QByteArray mix = fx.bytes(fx.pictures() + "Mix.bmp");
        QCOMPARE(bitsPerPixel(mix), 24);
        const std::optional<QImage> mixImage = BmpFile::read(fx.pictures() + "Mix.bmp");
        // The blend keeps the background's size, not the panel's.
        QCOMPARE(mixImage->size(), QSize(1024, 768));
        // The caption lands at (380 + 20, 30 + 10), half over the background; white is left out.
        QVERIFY(near(mixImage->pixel(400, 40), qRgb(45, 70, 100)));
        QVERIFY(near(mixImage->pixel(700, 300), qRgb(90, 140, 200)));
        QVERIFY(near(mixImage->pixel(5, 5), qRgb(90, 140, 200)));
    }

    void captureTakesDevicePixels()
    {
        WallpaperFixture fx;
        WeekPanel panel;
        panel.resize(120, 80);
        panel.show();
        const qreal ratio = panel.devicePixelRatioF();
        // When QT_SCALE_FACTOR is 2 the panel must report a ratio of 2. The checks below then
        // expect 240 x 160 and the caption at (40, 20).
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2") QCOMPARE(ratio, 2.0);
        TWallpaperFlow flow(fx.services);
        // The capture is taken in device pixels, so its size is the panel size times the ratio.
        QVERIFY(flow.SaveContentPicture(&panel));
        const std::optional<QImage> content = BmpFile::read(fx.pictures() + "Content.bmp");
        QVERIFY(content);
        QCOMPARE(content->size(), QSize(qRound(120 * ratio), qRound(80 * ratio)));
        QCOMPARE(content->pixel(qRound(20 * ratio), qRound(10 * ratio)), qRgb(0, 0, 0));
    }

    void rotation()
    {
        WallpaperFixture fx;
        Installs installs(fx);
        threeBackgrounds(fx);
        TWallpaperFlow flow(fx.services);
        QVERIFY(flow.LoadPicBGList(false));
        flow.ShowSetBgInfo = false;
        WeekPanel panel;
        QStringList used;
        QList<int> indices;
        for (int i = 0; i < 5; ++i) {
            clickApply(flow, &panel);
            used << QFileInfo(flow.DeskBGSetFrm.BGFile).fileName();
            indices << flow.FBgIndex;
        }
        // Each apply uses the current entry and then steps the index down by one, wrapping from 1
        // to 3. The indices after each apply are therefore 2, 1, 3, 2, 1.
        QCOMPARE(used, QStringList({"C.bmp", "B.bmp", "A1.bmp", "C.bmp", "B.bmp"}));
        QCOMPARE(indices, QList<int>({2, 1, 3, 2, 1}));
        QCOMPARE(installs.paths.size(), 5);
    }

    // The desktop answers on the worker thread: nothing rotates before its answer, a click
    // meanwhile starts nothing, and a picture chosen meanwhile stays the next background.
    void desktopAnswersLater()
    {
        WallpaperFixture fx;
        QSemaphore gate;
        QStringList paths;
        fx.services.installer = [&](const QString &path) {
            // Blocks the worker until the test releases the semaphore, which holds the apply open.
            gate.acquire();
            paths << path;
            return DesktopWallpaper::Result{true, {}};
        };
        threeBackgrounds(fx);
        TWallpaperFlow flow(fx.services);
        QVERIFY(flow.LoadPicBGList(false));
        flow.ShowSetBgInfo = false;
        WeekPanel panel;
        QSignalSpy started(&flow, &TWallpaperFlow::applyStarted);
        QSignalSpy finished(&flow, &TWallpaperFlow::applyFinished);

        flow.imgAppToDeskClick(&panel, nullptr);
        QVERIFY(flow.applying());
        QCOMPARE(started.size(), 1);
        QVERIFY(QFile::exists(fx.pictures() + "Mix.bmp")); // written before the desktop is asked
        // The index stays at 3 while the desktop has not answered.
        QCOMPARE(flow.FBgIndex, 3);
        // A second click during the apply starts nothing.
        flow.imgAppToDeskClick(&panel, nullptr);
        QCOMPARE(started.size(), 1);
        gate.release();
        QTRY_VERIFY(!flow.applying());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(paths.size(), 1);
        // Only the desktop's answer moves the index from 3 to 2.
        QCOMPARE(flow.FBgIndex, 2);

        // The user picks B.bmp while the desktop works: the list is loaded again.
        flow.imgAppToDeskClick(&panel, nullptr);
        // The new apply uses entry 2, B.bmp, which threeBackgrounds created.
        QVERIFY(QFile::exists(fx.pictures() + "B.bmp"));
        QVERIFY(fx.put(fx.data("BGPicList.ini"), fx.crlf({"B.bmp", "A1.bmp", "B.bmp", "C.bmp"})));
        flow.FBgPicName = QStringLiteral("B.bmp");
        // The list is reloaded with B.bmp as the picture while the apply is pending, and it
        // selects index 2.
        QVERIFY(flow.LoadPicBGList(true));
        QCOMPARE(flow.FBgIndex, 2);
        gate.release();
        QTRY_VERIFY(!flow.applying());
        QCOMPARE(paths.size(), 2);
        // The index stays 2 after the desktop's answer, so the reloaded choice wins over the
        // rotation.
        QCOMPARE(flow.FBgIndex, 2);
        QVERIFY2(fx.messages.isEmpty(), qPrintable(fx.messages.value(0)));
    }

    // Ending the program during an apply waits for the desktop's tool instead of leaving a
    // thread behind.
    void flowEndsAfterTheDesktopAnswered()
    {
        WallpaperFixture fx;
        // Atomic because the worker thread writes it and the test thread reads it.
        std::atomic<bool> answered = false;
        fx.services.installer = [&](const QString &) {
            QThread::msleep(200);
            answered = true;
            return DesktopWallpaper::Result{true, {}};
        };
        QVERIFY(fx.background("A1.bmp", {800, 600}, qRgb(100, 100, 100)));
        WeekPanel panel;
        {
            TWallpaperFlow flow(fx.services);
            QVERIFY(flow.LoadPicBGList(false));
            flow.ShowSetBgInfo = false;
            flow.imgAppToDeskClick(&panel, nullptr);
            QVERIFY(flow.applying());
        }
        // The flow's destructor returned only after the installer had finished.
        QVERIFY(answered);
        QVERIFY(fx.messages.isEmpty());
    }

    void missingBackgroundFallsBackToEntryOne()
    {
        WallpaperFixture fx;
        Installs installs(fx);
        QVERIFY(fx.background("A1.bmp", {800, 600}, qRgb(100, 100, 100)));
        QVERIFY(fx.put(fx.data("BGPicList.ini"), fx.crlf({"A1.bmp", "A1.bmp", "B.bmp", "C.bmp"})));
        TWallpaperFlow flow(fx.services);
        QVERIFY(flow.LoadPicBGList(false)); // index 3: C.bmp, which is missing
        flow.ShowSetBgInfo = false;
        WeekPanel panel;
        clickApply(flow, &panel);
        // C.bmp is missing, so entry 1, A1.bmp, is used instead.
        QCOMPARE(QFileInfo(flow.DeskBGSetFrm.BGFile).fileName(), QStringLiteral("A1.bmp"));
        QCOMPARE(flow.FBgIndex, 3); // 1, then the rotation wraps
        QCOMPARE(installs.paths.size(), 1);

        // The second choice is not tested: B.bmp missing after falling back from index 2.
        flow.FBgIndex = 2;
        QFile::remove(fx.pictures() + "A1.bmp");
        clickApply(flow, &panel);
        // With A1.bmp gone as well, nothing is installed, the index is kept and one message names
        // the missing C.bmp.
        QCOMPARE(installs.paths.size(), 1);
        QCOMPARE(flow.FBgIndex, 3);
        QCOMPARE(fx.messages.size(), 1);
        QVERIFY2(fx.messages[0].contains(QStringLiteral("C.bmp")), qPrintable(fx.messages[0]));
    }

    void failedApplyTellsWhyAndKeepsTheIndex_data()
    {
        QTest::addColumn<QSize>("backgroundSize"); // empty: the list is empty
        QTest::addColumn<bool>("installs");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("mixWritten");
        // A background 460 high is refused before Mix.bmp is written. A refusing desktop comes
        // after Mix.bmp is written. An empty list never reaches a background at all.
        QTest::newRow("background too short")
            << QSize(1024, 460) << true << QStringLiteral("太小") << false;
        QTest::newRow("desktop refuses")
            << QSize(1024, 768) << false << QStringLiteral("无法设置此桌面的壁纸") << true;
        QTest::newRow("empty list") << QSize() << true << QStringLiteral("列表为空") << false;
    }
    void failedApplyTellsWhyAndKeepsTheIndex()
    {
        QFETCH(QSize, backgroundSize);
        QFETCH(bool, installs);
        QFETCH(QString, says);
        QFETCH(bool, mixWritten);
        WallpaperFixture fx;
        Installs desk(fx);
        desk.succeed = installs;
        TWallpaperFlow flow(fx.services);
        if (backgroundSize.isValid()) {
            QVERIFY(fx.background("A1.bmp", backgroundSize, qRgb(100, 100, 100)));
            QVERIFY(flow.LoadPicBGList(false));
        }
        flow.ShowSetBgInfo = false;
        const int index = flow.FBgIndex;
        WeekPanel panel;
        clickApply(flow, &panel);
        QCOMPARE(fx.messages.size(), 1);
        QVERIFY2(fx.messages[0].contains(says), qPrintable(fx.messages[0]));
        // Every failure leaves the index where it was before the click.
        QCOMPARE(flow.FBgIndex, index);
        QCOMPARE(QFile::exists(fx.pictures() + "Mix.bmp"), mixWritten);
        // The saved picture's path is a line of its own, so the message never breaks it.
        if (mixWritten)
            QCOMPARE(fx.messages[0].split(u'\n').last(),
                     QFileInfo(fx.pictures() + "Mix.bmp").absoluteFilePath());
        QVERIFY(QFile::exists(fx.pictures() + "Content.bmp")); // what was written stays
    }

    // FIFOs in place of the selected picture and of its fallback: the apply refuses them with
    // its failure message instead of waiting for a writer.
    void fifoBackgroundsAreRefused()
    {
        WallpaperFixture fx;
        Installs installs(fx);
        QVERIFY(fx.put(fx.data("BGPicList.ini"), fx.crlf({"A1.bmp", "A1.bmp", "B.bmp"})));
        QVERIFY(makeFifo(fx.pictures() + "A1.bmp"));
        QVERIFY(makeFifo(fx.pictures() + "B.bmp"));
        TWallpaperFlow flow(fx.services);
        // Both candidates are FIFOs, so the apply must reject each one without opening it for
        // reading.
        QVERIFY(flow.LoadPicBGList(false)); // index 2: B.bmp, then A1.bmp
        flow.ShowSetBgInfo = false;
        WeekPanel panel;
        {
            FifoWatchdog guard({fx.pictures() + "A1.bmp", fx.pictures() + "B.bmp"});
            flow.imgAppToDeskClick(&panel, nullptr);
            // The watchdog must not have fired, meaning the click returned without needing it.
            QVERIFY(!guard.fired());
        }
        QCOMPARE(installs.paths.size(), 0);
        QCOMPARE(fx.messages.size(), 1);
        // The message names the fallback A1.bmp and states that the background was not changed.
        QVERIFY2(fx.messages[0].contains(QStringLiteral("A1.bmp")) &&
                     fx.messages[0].contains(QStringLiteral("壁纸未更换")),
                 qPrintable(fx.messages[0]));
    }

    void transparencySetting_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" : no file
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("fileAfter");
        // A missing file is created with mode 1. Any integer is kept as it is, including 2 and -1.
        // A value that is not a number, or an empty file, gives mode 1 and leaves the file as it
        // was.
        QTest::newRow("missing") << QByteArray("-") << 1 << QByteArray("1\r\n");
        QTest::newRow("1") << QByteArray("1\r\n") << 1 << QByteArray("1\r\n");
        QTest::newRow("0") << QByteArray("0\r\n") << 0 << QByteArray("0\r\n");
        QTest::newRow("2") << QByteArray("2\r\n") << 2 << QByteArray("2\r\n");
        QTest::newRow("-1") << QByteArray("-1\r\n") << -1 << QByteArray("-1\r\n");
        QTest::newRow("not a number: full, file kept")
            << QByteArray("half\r\n") << 1 << QByteArray("half\r\n");
        QTest::newRow("empty") << QByteArray() << 1 << QByteArray();
    }
    void transparencySetting()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QByteArray, fileAfter);
        WallpaperFixture fx;
        if (content != "-") QVERIFY(fx.put(fx.data("SetTrans.ini"), content));
        const auto transparencyWindows = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<TSetTransFrm *>(w) != nullptr;
            return n;
        };
        const int windowsBefore = transparencyWindows();
        TWallpaperFlow flow(fx.services);
        // The mode is 1 before anything is loaded.
        QCOMPARE(flow.TransMode(), 1);
        QCOMPARE(flow.LoadTransMode(), mode);
        // Mode 1 uses the palette's Base colour. Every other mode, 2 and -1 included, uses (247,
        // 247, 247).
        QCOMPARE(flow.BoxColor(),
                 mode == 1 ? qApp->palette().color(QPalette::Base) : QColor(247, 247, 247));
        // Read at the main window's first show: without making the transparency window.
        QCOMPARE(transparencyWindows(), windowsBefore);
        QCOMPARE(fx.bytes(fx.data("SetTrans.ini")), fileAfter);
        fx.answer = [&](QDialog &d) {
            const bool half =
                d.findChild<QRadioButton *>(QStringLiteral("rdiHalfTrans"))->isChecked();
            // The half-transparent choice is checked for every mode other than 1.
            QCOMPARE(half, mode != 1);
        };
        flow.N_BgTransparentClick(nullptr);
        QCOMPARE(fx.modalRuns, 1);
    }

    void transparencyWindow_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("file");
        // Only OK stores the choice. Cancel and the close image keep mode 1 and its file.
        QTest::newRow("half, OK") << "rdiHalfTrans"
                                  << "btnok" << 0 << QByteArray("0\r\n");
        QTest::newRow("full, OK") << "rdiAllTrans"
                                  << "btnok" << 1 << QByteArray("1\r\n");
        QTest::newRow("half, cancel") << "rdiHalfTrans"
                                      << "btncancel" << 1 << QByteArray("1\r\n");
        QTest::newRow("half, close") << "rdiHalfTrans"
                                     << "imgClose" << 1 << QByteArray("1\r\n");
    }
    void transparencyWindow()
    {
        QFETCH(QString, radio);
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(QByteArray, file);
        WallpaperFixture fx;
        TWallpaperFlow flow(fx.services);
        flow.LoadTransMode();
        fx.answer = [&](QDialog &d) {
            // The dialog has its fixed size.
            QCOMPARE(d.size(), QSize(376, 170));
            // Both choices stand on white, as the window does.
            for (QRadioButton *r : d.findChildren<QRadioButton *>()) {
                const QImage image = r->grab().toImage();
                // The rightmost pixel of each radio button's top row is white.
                QCOMPARE(image.pixelColor(image.width() - 1, 0), QColor(Qt::white));
            }
            d.findChild<QRadioButton *>(radio)->setChecked(true);
            click(d, button.toLatin1().constData());
            QVERIFY(!d.isVisible());
        };
        const QColor colour = flow.N_BgTransparentClick(nullptr);
        QCOMPARE(flow.TransMode(), mode);
        // The colour returned is TSetTransFrm::boxColor of the resulting mode.
        QCOMPARE(colour, TSetTransFrm::boxColor(mode));
        QCOMPARE(fx.bytes(fx.data("SetTrans.ini")), file);
    }

    void unwritableTransparencyKeepsTheWindowOpen()
    {
        WallpaperFixture fx;
        TWallpaperFlow flow(fx.services);
        flow.LoadTransMode();
        QFile::remove(fx.data("SetTrans.ini"));
        // A directory now stands where the settings file was, so writing the choice fails.
        QVERIFY(QDir().mkdir(fx.data("SetTrans.ini")));
        fx.answer = [&](QDialog &d) {
            d.findChild<QRadioButton *>(QStringLiteral("rdiHalfTrans"))->setChecked(true);
            click(d, "btnok");
            // After the failed write, OK leaves the window open.
            QVERIFY(d.isVisible());
        };
        flow.N_BgTransparentClick(nullptr);
        // The mode still becomes 0, and exactly one message reports the failed write.
        QCOMPARE(flow.TransMode(), 0);
        QCOMPARE(fx.messages.size(), 1);
    }
};

QTEST_MAIN(TstWallpaperFlow)
#include "tst_wallpaperflow.moc"
