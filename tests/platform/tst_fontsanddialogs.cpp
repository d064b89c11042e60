#include "fontstartup.h"
#include "fontsubstitutions.h"
#include "pictureopendialog.h"
#include "systemservices.h"
#include "uistyle.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

Q_DECLARE_METATYPE(QStandardPaths::StandardLocation)

// The fonts and the file and font dialogs of the notebook, as a Chinese user meets them.
class TstFontsAndDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        session = QGuiApplication::font();
    }

    // In the user's folder for such files, not the program's (the working folder).
    void startFolder_data()
    {
        QTest::addColumn<QStandardPaths::StandardLocation>("kind");
        QTest::addColumn<QString>("made"); // under the home folder; empty: none
        QTest::addColumn<QString>("opened");
        QTest::newRow("pictures") << QStandardPaths::PicturesLocation << u"Pictures"_qs
                                  << u"Pictures"_qs;
        QTest::newRow("documents")
            << QStandardPaths::DocumentsLocation << u"Documents"_qs << u"Documents"_qs;
        QTest::newRow("no documents folder: home")
            << QStandardPaths::DocumentsLocation << QString() << QString();
    }
    void startFolder()
    {
        QFETCH(QStandardPaths::StandardLocation, kind);
        QFETCH(QString, made);
        QFETCH(QString, opened);
        for (const char *name : {"Pictures", "Documents"})
            QDir(home.filePath(QLatin1String(name))).removeRecursively();
        if (!made.isEmpty()) QVERIFY(QDir(home.path()).mkpath(made));
        QFileDialog dialog;
        PictureOpenDialog::prepare(dialog, kind);
        QCOMPARE(dialog.directory().absolutePath(), QDir::cleanPath(home.path() + u'/' + opened));
    }

    void pictureDialogOpensInPictures()
    {
        QVERIFY(QDir(home.path()).mkpath(u"Pictures"_qs));
        PictureOpenDialog dialog;
        QCOMPARE(dialog.directory().absolutePath(), home.filePath(u"Pictures"_qs));
    }

    // The kind column names folders and files in Chinese.
    void fileKindsInChinese()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"相册"_qs));
        PictureOpenDialog dialog;
        auto *model = dialog.findChild<QFileSystemModel *>();
        QVERIFY(model);
        dialog.setDirectory(dir.path());
        QTRY_COMPARE(model->rowCount(model->index(dir.path())), 1);
        QCOMPARE(model->type(model->index(dir.filePath(u"相册"_qs))), u"文件夹"_qs);
    }

    // A family a stored note is set in gets the Chinese face as its fallback when the note is
    // shown, not before; the program's own names keep their table entries.
    void fontsOfANoteFallBackToChinese_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("first"); // the table keeps its names in lower case
        QTest::newRow("a Latin face") << u"Kq Test Sans"_qs << u"noto sans cjk sc"_qs;
        QTest::newRow("a serif face") << u"Kq Test Serif"_qs << u"noto serif cjk sc"_qs;
        QTest::newRow("a name of the table") << u"宋体"_qs << u"noto serif cjk sc"_qs;
    }
    void fontsOfANoteFallBackToChinese()
    {
        QFETCH(QString, family);
        QFETCH(QString, first);
        installFontSubstitutions();
        QTextDocument note;
        QTextCharFormat format;
        format.setFontFamilies({family});
        QTextCursor(&note).insertText(u"周记 notes"_qs, format);
        ensureChineseFallbacks(note);
        QCOMPARE(QFont::substitutes(family).value(0), first);
    }

    // The windows ask for the faces a name stands for, and draw exactly what the name draws.
    void windowFontsDrawAsTheirNames_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::newRow("serif of the table") << u"宋体"_qs << false;
        QTest::newRow("sans of the table, bold") << u"微软雅黑"_qs << true;
        QTest::newRow("Latin of the table") << u"Verdana"_qs << false;
        QTest::newRow("a generic name") << u"Sans Serif"_qs << false;
        QTest::newRow("no substitutes") << u"Kq Not Installed"_qs << false;
    }
    void windowFontsDrawAsTheirNames()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        installFontSubstitutions();
        const QFont shown = UiStyle::pixelFont(family, 12, bold);
        QCOMPARE(shown.families(), shownFamilies(family));
        QFont named(family);
        named.setPixelSize(12);
        named.setBold(bold);
        QCOMPARE(draw(shown), draw(named));
    }

    // The session's font, asked for by its faces when its name is an alias, draws as before.
    void sessionFontDrawsAsItsName()
    {
        installFontSubstitutions();
        // A size nothing here drew before: fonts already drawn keep the faces found then.
        QFont named(session.family());
        named.setPixelSize(17);
        QFont shown = QGuiApplication::font();
        shown.setPixelSize(17);
        QCOMPARE(QFontInfo(shown).family(), QFontInfo(named).family());
        QCOMPARE(draw(shown), draw(named));
    }

    // A session font named by a generic name is asked for by its faces (Qt's list of families
    // holds the generic names too); an installed family stays as the desktop gives it.
    void sessionFontAskedForByItsFaces_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("asked");
        const QStringList sans{u"noto sans cjk sc"_qs}; // the table keeps its names in lower case
        QTest::newRow("generic") << u"Sans Serif"_qs << sans;
        QTest::newRow("generic, lower case") << u"sans serif"_qs << sans;
        QTest::newRow("not installed") << u"Kq Not Installed"_qs << sans;
        QTest::newRow("installed") << u"DejaVu Sans"_qs << QStringList{u"DejaVu Sans"_qs};
        QTest::newRow("installed, lower case")
            << u"dejavu sans"_qs << QStringList{u"dejavu sans"_qs};
    }
    void sessionFontAskedForByItsFaces()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, asked);
        QFont desktop(family, 9);
        QGuiApplication::setFont(desktop);
        installFontSubstitutions();
        const QStringList families = QGuiApplication::font().families();
        QGuiApplication::setFont(session);
        QCOMPARE(families, asked);
    }

    // The faces read from disk beside the application's construction are the ones the windows
    // then draw with: the same face tables, not just the same names.
    void facesReadAtStartAreTheFacesDrawn_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::newRow("宋体") << u"宋体"_qs << false;
        QTest::newRow("宋体, bold") << u"宋体"_qs << true;
        QTest::newRow("黑体") << u"黑体"_qs << false;
        QTest::newRow("微软雅黑, bold") << u"微软雅黑"_qs << true;
        QTest::newRow("Arial, bold") << u"Arial"_qs << true;
        QTest::newRow("Arial Black") << u"Arial Black"_qs << false;
    }
    void facesReadAtStartAreTheFacesDrawn()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        installFontSubstitutions();
        QFont font = substitutedFont(family, 12);
        if (bold) font.setBold(true);
        const QByteArray drawn = QRawFont::fromFont(font).fontTable("head");
        QVERIFY(!drawn.isEmpty());
        QStringList read;
        bool found = false;
        for (const WindowFace &face : kWindowFaces) {
            std::string file;
            int index = 0;
            QVERIFY(faceFile(face, &file, &index));
            read << QString::fromStdString(file);
            found = found || headTable(file, index) == drawn;
        }
        QVERIFY2(found, qPrintable(read.join(u", "_qs)));
    }

    // The sample of the font dialog is written in what the notes are written in.
    void fontSampleIsChinese()
    {
        SystemServices services;
        QString sample;
        QTimer::singleShot(50, this, [&] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (auto *edit = dialog->findChild<QLineEdit *>(u"qt_fontDialog_sampleEdit"_qs))
                sample = edit->text();
            dialog->reject();
        });
        services.chooseFont(nullptr, {QFont(u"宋体"_qs), Qt::black});
        QVERIFY2(sample.contains(u"记事"_qs), qPrintable(sample));
    }

private:
    static QByteArray headTable(const std::string &file, int index)
    {
        QByteArray table;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) return table;
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &face) == 0) {
            FT_ULong length = 0;
            if (FT_Load_Sfnt_Table(face, TTAG_head, 0, nullptr, &length) == 0) {
                table.resize(qsizetype(length));
                FT_Load_Sfnt_Table(face, TTAG_head, 0, reinterpret_cast<FT_Byte *>(table.data()),
                                   &length);
            }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return table;
    }

    static QImage draw(const QFont &font)
    {
        QImage image(240, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.drawText(2, 18, u"今天是 2026年12月13日 选项"_qs);
        return image;
    }

    QTemporaryDir home;
    QFont session; // as the platform gave it
};

// The font system started as the program starts it, beside the application object: every font
// above resolves with it.
int main(int argc, char *argv[])
{
    FontPrewarm fonts(kWindowFaces);
    QApplication app(argc, argv);
    fonts.waitForFontconfig();
    TstFontsAndDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fontsanddialogs.moc"
