#include "kqresources.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTest>

// Every picture the windows load must be in the resource file at the size its component has.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KqResources::init(); }

    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");

        const auto row = [](const QString &name, int w, int h) {
            QTest::newRow(qPrintable(name)) << ":/images/" + name + ".png" << QSize(w, h);
        };
        row("bg_main", 1, 530);
        row("logo", 210, 56);
        row("caption_band_top", 590, 26);
        row("caption_band_bottom", 590, 25);
        row("sel_day_band", 194, 26);
        for (const char *state : {"normal", "highlight", "down"}) {
            row(QStringLiteral("btn_close_%1").arg(state), 39, 20);
            row(QStringLiteral("btn_mini_%1").arg(state), 28, 20);
            row(QStringLiteral("btn_max_%1").arg(state), 28, 20);
            row(QStringLiteral("btn_apply_%1").arg(state), 84, 29);
            row(QStringLiteral("btn_addbg_%1").arg(state), 176, 50);
        }
        row("tool_font", 22, 20);
        row("tool_date", 22, 22);
        row("tool_color", 22, 18);
    }

    // The windows take the compiled-in copy: it must show exactly what the PNG shows, in the
    // format a pixmap keeps it in, so that handing it over converts nothing.
    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage img(path);
        QVERIFY2(!img.isNull(), qPrintable(path));
        QCOMPARE(img.size(), size);

        const QString name = QFileInfo(path).completeBaseName();
        const QImage compiled = KqResources::picture(name);
        QCOMPARE(compiled.size(), size);
        // Only the pixels are compiled in: painting ignores a picture's colour space.
        const auto pixelsOf = [](QImage image) {
            image.setColorSpace({});
            return image;
        };
        QCOMPARE(compiled, pixelsOf(img.convertToFormat(compiled.format())));
        const QImage read = pixelsOf(QPixmap(path).toImage());
        QCOMPARE(compiled.format(), read.format());
        QCOMPARE(KqResources::pixmap(name).toImage(), read);
    }

    void unknownPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("resource path") << QStringLiteral(":/images/logo.png");
        QTest::newRow("with extension") << QStringLiteral("logo.png");
        QTest::newRow("a prefix of one") << QStringLiteral("btn_close");
        QTest::newRow("an icon") << QStringLiteral("kqnotebook_16");
    }
    void unknownPicture()
    {
        QFETCH(QString, name);
        QVERIFY(KqResources::picture(name).isNull());
        QVERIFY(KqResources::pixmap(name).isNull());
    }

    // Each size is read when asked for: a drawn size is its own file, a size between two is
    // scaled down from the larger, and none is scaled up.
    void appIconSizes_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("given");
        QTest::newRow("smallest") << 16 << 16 << 16;
        QTest::newRow("drawn") << 48 << 48 << 48;
        QTest::newRow("between two") << 40 << 48 << 40;
        QTest::newRow("below the smallest") << 8 << 16 << 8;
        QTest::newRow("largest") << 256 << 256 << 256;
        QTest::newRow("beyond the largest") << 400 << 256 << 256;
    }
    void appIconSizes()
    {
        QFETCH(int, asked);
        QFETCH(int, drawn);
        QFETCH(int, given);
        const QIcon icon = KqResources::appIcon();
        const QSize size(given, given);
        QCOMPARE(icon.actualSize(QSize(asked, asked)), size);
        const QImage shown = icon.pixmap(asked, asked)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage file(QStringLiteral(":/icons/kqnotebook_%1.png").arg(drawn));
        file = file.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                   .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shown, file);
        // The disabled look, as the application's style makes it, at the same size.
        QCOMPARE(icon.pixmap(QSize(asked, asked), QIcon::Disabled).size(), size);
    }

    void appIconHasEverySize()
    {
        const QIcon icon = KqResources::appIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (int s : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
            QVERIFY(!icon.pixmap(s, s).isNull());
        }
        QVERIFY(QFile::exists(QStringLiteral(":/icons/kqnotebook.svg")));
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
