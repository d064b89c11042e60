#include "fifoguard.h"
#include "framelessdialog.h"
#include "fulldisk.h"
#include "programfolder.h"
#include "textfile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TstPlatform : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ProgramFolder::setRoot({}); }

    void pathsUnderOneDataFolder_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Data backslash") << "Data\\UserData.db"
                                        << "Data/UserData.db";
        QTest::newRow("data lower case") << "data\\FormSize.ini"
                                         << "Data/FormSize.ini";
        QTest::newRow("DATA upper case") << "DATA/x.ini"
                                         << "Data/x.ini";
        QTest::newRow("source untouched") << "source\\DeskTopBG\\Mix.bmp"
                                          << "source/DeskTopBG/Mix.bmp";
        QTest::newRow("prefix is not the folder") << "database.txt"
                                                  << "database.txt";
    }
    void pathsUnderOneDataFolder()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        ProgramFolder::setRoot(dir.path());
        QCOMPARE(ProgramFolder::path(relative), dir.path() + u'/' + expected);
    }

    void textFileRoundTripCrLf()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("a.ini");
        QVERIFY(TextFile::writeLines(file, {u"1"_qs, u"中文 路径"_qs, QString()}));
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(),
                 QByteArray("1\r\n\xe4\xb8\xad\xe6\x96\x87 \xe8\xb7\xaf\xe5\xbe\x84\r\n\r\n"));
        QCOMPARE(TextFile::readLines(file).value(),
                 (QStringList{u"1"_qs, u"中文 路径"_qs, QString()}));
    }

    void textFileReadsGbkAndMissing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("gbk.ini");
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        QStringEncoder gbk("GB18030");
        raw.write(QByteArray(gbk.encode(u"背景图片.bmp\r\n2\r\n"_qs)));
        raw.close();
        QCOMPARE(TextFile::readLines(file).value(), (QStringList{u"背景图片.bmp"_qs, u"2"_qs}));
        QVERIFY(!TextFile::readLines(dir.filePath("missing.ini")).has_value());
        QVERIFY(!TextFile::writeLines(dir.filePath("no/such/folder/x.ini"), {u"1"_qs}));
    }

    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<FullDisk::Kind>("kind");
        QTest::addColumn<int>("lineLength");
        // A short file stays in QSaveFile's buffer until the commit; a long one is written at
        // once.
        QTest::newRow("file-size limit, short") << FullDisk::Kind::FileSizeLimit << 40;
        QTest::newRow("file-size limit, long") << FullDisk::Kind::FileSizeLimit << 100'000;
        QTest::newRow("full tmpfs, short") << FullDisk::Kind::FullTmpfs << 40;
        QTest::newRow("full tmpfs, long") << FullDisk::Kind::FullTmpfs << 100'000;
    }
    void failedWriteKeepsOldFile()
    {
        QFETCH(FullDisk::Kind, kind);
        QFETCH(int, lineLength);
        FullDisk disk(kind);
        if (!disk.ready()) QSKIP("no right to mount a tmpfs here");
        const QString file = disk.filePath(QStringLiteral("FormSize.ini"));
        QVERIFY(TextFile::writeLines(file, {u"1"_qs, u"2"_qs}));
        disk.arm();
        const bool written = TextFile::writeLines(file, {QString(lineLength, u'9'), u"2"_qs});
        disk.disarm();
        QVERIFY(!written);
        QCOMPARE(TextFile::readLines(file).value(), (QStringList{u"1"_qs, u"2"_qs}));
        QCOMPARE(disk.strayFiles({QStringLiteral("FormSize.ini")}), QStringList());
    }

    void fifoIsNotReadAndDoesNotBlock()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("FormSize.ini"));
        QVERIFY(makeFifo(fifo));
        std::optional<QStringList> lines{QStringList()};
        QVERIFY(returnsWithoutBlocking(fifo, [&] { lines = TextFile::readLines(fifo); }));
        QVERIFY(!lines.has_value());
    }

    void excerptOfHugeLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short stays") << u"abc"_qs << u"abc"_qs;
        QTest::newRow("exactly 80 stays") << QString(80, u'a') << QString(80, u'a');
        QTest::newRow("10 MB line") << QString(10'000'000, u'x') << QString(79, u'x') + u'…';
        // U+20000 is a surrogate pair; the cut falls between its halves.
        QTest::newRow("no half character")
            << QString(78, u'a') + QString::fromUcs4(U"\U00020000xyz") << QString(78, u'a') + u'…';
    }
    void excerptOfHugeLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString cut = TextFile::excerpt(text);
        QCOMPARE(cut, expected);
        QVERIFY(cut.size() <= 80);
    }

    // A secondary window centred over the main window, then kept whole on the screen; one
    // larger than the screen keeps its title row on it.
    void secondaryWindowPlacement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("centred") << QSize(376, 170) << QRect(100, 100, 913, 530)
                                 << QPoint(369, 280);
        QTest::newRow("owner partly above the screen")
            << QSize(442, 222) << QRect(23, -400, 913, 530) << QPoint(259, 0);
        QTest::newRow("owner beyond the right edge")
            << QSize(442, 222) << QRect(800, 100, 913, 400) << QPoint(518, 189);
        QTest::newRow("larger than the screen")
            << QSize(1200, 700) << QRect(0, 0, 960, 510) << QPoint(0, 0);
        QTest::newRow("no screen known")
            << QSize(100, 100) << QRect(0, 600, 100, 100) << QPoint(0, 600);
    }
    void secondaryWindowPlacement()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, over);
        QFETCH(QPoint, expected);
        const QRect area = QTest::currentDataTag() == QByteArray("no screen known")
                               ? QRect()
                               : QRect(0, 0, 960, 510);
        QCOMPARE(FramelessDialog::centredOver(size, over, area), expected);
    }
};

QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
