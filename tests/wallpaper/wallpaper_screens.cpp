// Pictures of the wallpaper windows and of a finished wallpaper, for looking at:
//   wallpaper_screens OUTPUT_FOLDER DEFAULT_BACKGROUND.bmp
// Writes wallpaper-picsel.png, wallpaper-add.png, wallpaper-confirm.png,
// wallpaper-transparency.png and, for a
// week with notes in full and in half transparency, the whole Mix.bmp scaled down and the
// week's corner at full size.
#include "bmpfile.h"
#include "codecsmodule.h"
#include "deskbgsetfrm.h"
#include "fakeservices.h"
#include "fontsubstitutions.h"
#include "inforfrm.h"
#include "modules.h"
#include "picselfrm.h"
#include "pictureopendialog.h"
#include "programfolder.h"
#include "settransfrm.h"
#include "textfile.h"
#include "wallpaperflow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

namespace
{

// The week panel laid out as the main window lays out its designed 594 x 445 panel.
class WeekPanel : public QWidget
{
public:
    // Builds six captions and six note boxes in two rows of three. The columns start at x 3, 198
    // and 395. Top-row boxes sit at y 26 and are 189 high; bottom-row boxes sit at y 241 and are
    // 199 high. Third-column boxes are 192 wide instead of 196. boxColour becomes each box's Base
    // colour, so the two passes in main differ only in that colour.
    explicit WeekPanel(const QColor &boxColour)
    {
        // The panel fills its own white background, which shows between the bands and the boxes in
        // the grabbed picture.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        resize(594, 445);
        const QStringList days{"周 一", "周 二", "周 三", "周 四", "周 五", "周 六/日"};
        const QStringList notes{"9:00 项目周会\n整理上周的问题清单\n下午 给王经理回电话",
                                "交季度报告初稿\n18:30 羽毛球",
                                "牙医复诊（上午十点）\n买菜：青菜、豆腐、鸡蛋",
                                "客户来访，准备演示\n晚上 读书一小时",
                                "周报\n提交报销单\n妈妈生日，订蛋糕！",
                                "周六 带孩子去科技馆\n周日 大扫除，给花浇水"};
        // The column comes from i % 3, so i = 4 lands in the column at 198 of the bottom row, with
        // its caption at y 223 and its box at y 241.
        const int cols[3] = {3, 198, 395};
        for (int i = 0; i < 6; ++i) {
            const int top = i < 3 ? 26 : 241;
            auto *caption = new QLabel(days[i], this);
            QFont f(QStringLiteral("宋体"));
            f.setPixelSize(12);
            caption->setFont(f);
            caption->move(cols[i % 3] + 9, i < 3 ? 7 : 223);
            auto *box = new QTextEdit(this);
            box->setFrameShape(QFrame::NoFrame);
            QFont boxFont(QStringLiteral("宋体"));
            boxFont.setPixelSize(15);
            box->setFont(boxFont);
            box->setPlainText(notes[i]);
            QPalette bp = box->palette();
            bp.setColor(QPalette::Base, boxColour);
            box->setPalette(bp);
            box->setGeometry(cols[i % 3], top, i % 3 == 2 ? 192 : 196, i < 3 ? 189 : 199);
            // Without this, a note longer than its box would put a scroll bar into the picture.
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int top : {0, 215}) {
            QLinearGradient band(0, top, 0, top + 26);
            band.setColorAt(0, QColor(232, 239, 250));
            band.setColorAt(1, QColor(208, 221, 242));
            p.fillRect(QRect(4, top, width() - 8, 26), band);
        }
        p.fillRect(QRect(198, 0, 196, 26), QColor(250, 214, 140)); // selected day: Tuesday
        p.setPen(QColor(220, 227, 255));
        for (int x : {2, 197, 394, width() - 3})
            p.drawLine(x, 0, x, height() - 5);
        p.drawLine(2, height() - 5, width() - 3, height() - 5);
    }
};

// A failed write is warned about but does not stop the run. main folds each result into ok with
// &=, so every picture is still attempted and a single failure turns the exit status into 1.
bool savePng(const QImage &image, const QString &path)
{
    const bool ok = image.save(path, "PNG");
    if (!ok) qWarning("cannot write %s", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform so no display is needed, unless the caller has already chosen a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Modules::provide("kqcodecs", kq_codecs_module());
    installFontSubstitutions();
    // With fewer than two arguments the program prints the usage line and exits with status 2
    // before creating any folder.
    if (argc < 3) {
        qWarning("usage: wallpaper_screens OUTPUT_FOLDER DEFAULT_BACKGROUND.bmp");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + u'/';
    QDir().mkpath(out);
    // The program folder is a temporary directory that is removed when main returns. Data and
    // source/DeskTopBG are made inside it because both ProgramFolder::path and the pictures path
    // point there.
    QTemporaryDir dir;
    ProgramFolder::setRoot(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    QDir(dir.path()).mkpath(QStringLiteral("source/DeskTopBG"));
    const QString pictures = dir.path() + QStringLiteral("/source/DeskTopBG/");
    // Only A1.bmp is copied into the pictures folder. The list names it twice, plus three more
    // pictures that get no file there.
    QFile::copy(QString::fromLocal8Bit(argv[2]), pictures + QStringLiteral("A1.bmp"));
    TextFile::writeLines(ProgramFolder::path(QStringLiteral("Data\\BGPicList.ini")),
                         {"A1.bmp", "A1.bmp", "春天的湖.bmp", "海边日出.bmp", "雪山 2.bmp"});

    FakeServices services; // takes every wallpaper
    TWallpaperFlow flow(services);
    flow.LoadPicBGList(false);

    TPicSelFrm &sel = flow.PicSelFrm();
    sel.show();
    // Marks the third row of the LVpic tree as selected before the grab, so the picture shows a
    // selection.
    sel.findChild<QTreeWidget *>(QStringLiteral("LVpic"))->topLevelItem(2)->setSelected(true);
    bool ok = savePng(sel.grab().toImage(), out + QStringLiteral("wallpaper-picsel.png"));
    sel.hide();

    TInforFrm &info = flow.InforFrm();
    info.show();
    ok &= savePng(info.grab().toImage(), out + QStringLiteral("wallpaper-confirm.png"));
    info.hide();

    TSetTransFrm &trans = flow.SetTransFrm();
    trans.show();
    ok &= savePng(trans.grab().toImage(), out + QStringLiteral("wallpaper-transparency.png"));
    trans.hide();

    // The chooser opens on the pictures folder with A1.bmp selected, at a fixed size of 820 x 440.
    PictureOpenDialog chooser;
    chooser.setDirectory(pictures);
    chooser.selectFile(pictures + QStringLiteral("A1.bmp"));
    chooser.resize(820, 440);
    chooser.show();
    // Up to 50 rounds of at most 20 ms each, about one second in all, give the listing time to
    // appear before grab().
    for (int i = 0; i < 50; ++i) // the folder is listed in the background
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ok &= savePng(chooser.grab().toImage(), out + QStringLiteral("wallpaper-add.png"));
    chooser.hide();

    flow.ShowSetBgInfo = false;
    // Runs two passes: mode 1 writes wallpaper-mix-full.png and wallpaper-mix-full-week.png, and
    // mode 0 writes the same two names with half in place of full.
    for (const auto &[mode, name] : {std::pair{1, "full"}, std::pair{0, "half"}}) {
        WeekPanel panel(TSetTransFrm::boxColor(mode));
        panel.show();
        flow.FBgIndex = 1;
        const TWallpaperFlow::ApplyResult r = flow.applyToDesktop(&panel);
        // A failed apply stops at once with status 1 and prints its message; pictures from an
        // earlier pass stay written.
        if (!r.ok) {
            qWarning("%s", qPrintable(r.message));
            return 1;
        }
        // The result is read back as Mix.bmp from the pictures folder after each apply.
        const QImage mix = *BmpFile::read(pictures + QStringLiteral("Mix.bmp"));
        const QString stem =
            out + QStringLiteral("wallpaper-mix-%1").arg(QString::fromLatin1(name));
        // Scales smoothly to 960 pixels wide, with the height kept in proportion.
        ok &= savePng(mix.scaledToWidth(960, Qt::SmoothTransformation),
                      stem + QStringLiteral(".png"));
        // Copies the top-right 700 x 520 region unscaled, starting at x = width - 700.
        ok &= savePng(mix.copy(mix.width() - 700, 0, 700, 520), stem + QStringLiteral("-week.png"));
    }
    // Exit status is 0 only when all eight PNG writes succeeded: four windows plus two pictures
    // from each of the two passes.
    return ok ? 0 : 1;
}
