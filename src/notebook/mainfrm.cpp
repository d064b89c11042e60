#include "mainfrm.h"
#include "synclink.h"

#include "anniversaryfrm.h"
#include "autobackup.h"
#include "backupfrm.h"
#include "chncalendar.h"
#include "editcommands.h"
#include "findpanel.h"
#include "formsize.h"
#include "historyfrm.h"
#include "holidayfile.h"
#include "kqresources.h"
#include "loginlock.h"
#include "notesdatabase.h"
#include "notesearch.h"
#include "noteversions.h"
#include "pagesui.h"
#include "picturebutton.h"
#include "programfolder.h"
#include "services.h"
#include "textfile.h"
#include "uistyle.h"
#include "untpwset.h"
#include "weblinks.h"
#include "webstrip.h"
#include "weekexport.h"
#include "weeklist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace
{

// One value: 1 shows the 休 and 班 marks of the calendar, 0 hides them.
const QString kWorkdayMarksFile = QStringLiteral("data\\WorkdayMarks.ini");

// Designed client area; pnlRight is anchored to all four sides of it.
constexpr int kDesignWidth = 913, kDesignHeight = 530;
constexpr int kRightLeft = 317, kRightTop = 80;
constexpr int kRightGapX = kDesignWidth - kRightLeft - 594;
constexpr int kRightGapY = kDesignHeight - kRightTop - 445;
constexpr int kMinWidth = 906, kMinHeight = 540;
// The band along the window's edges that sizes the window.
constexpr int kGripBand = 3, kGripCorner = 8;
// Indexes into m_titlePictures.
enum { CloseN, CloseH, CloseD, MiniN, MiniH, MiniD, MaxN, MaxH, MaxD };

const QColor kLineColour(220, 227, 255);
const QColor kLeftColour(216, 227, 243);

QWidget *makeLine(QWidget *parent, const char *name)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QLatin1String(name));
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kLineColour);
    line->setPalette(pal);
    return line;
}

QLabel *makePicture(QWidget *parent, const char *name, const QString &resource,
                    bool stretched = false)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    const QPixmap pixmap(resource);
    picture->setPixmap(pixmap);
    picture->setScaledContents(stretched);
    picture->resize(pixmap.size());
    return picture;
}

QMouseEvent *asMouse(QEvent *event)
{
    return static_cast<QMouseEvent *>(event);
}

// The window's outline: shpBG's pen, drawn over the stretched background picture.
class TOutline : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QColor(216, 227, 243));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// One edge or corner of the sizing band. Where the platform has no system resize, the window
// is sized from the mouse moves.
class TResizeGrip : public QWidget
{
public:
    TResizeGrip(Qt::Edges edges, QWidget *window) : QWidget(window), m_edges(edges)
    {
        setObjectName(QStringLiteral("resizeGrip"));
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            const bool diagonal = (edges == (Qt::TopEdge | Qt::LeftEdge)) ||
                                  (edges == (Qt::BottomEdge | Qt::RightEdge));
            setCursor(diagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }
    Qt::Edges edges() const { return m_edges; }

    void place()
    {
        const QWidget *w = window();
        const int W = w->width(), H = w->height();
        const int x = m_edges & Qt::LeftEdge    ? 0
                      : m_edges & Qt::RightEdge ? W - kGripBand
                                                : kGripCorner;
        const int y = m_edges & Qt::TopEdge      ? 0
                      : m_edges & Qt::BottomEdge ? H - kGripBand
                                                 : kGripCorner;
        const bool corner = (m_edges & (Qt::LeftEdge | Qt::RightEdge)) &&
                            (m_edges & (Qt::TopEdge | Qt::BottomEdge));
        int width = m_edges & (Qt::LeftEdge | Qt::RightEdge) ? kGripBand : W - 2 * kGripCorner;
        int height = m_edges & (Qt::TopEdge | Qt::BottomEdge) ? kGripBand : H - 2 * kGripCorner;
        if (corner) {
            width = height = kGripCorner;
            setGeometry(m_edges & Qt::LeftEdge ? 0 : W - kGripCorner,
                        m_edges & Qt::TopEdge ? 0 : H - kGripCorner, width, height);
            setMask(QRegion(0, 0, kGripCorner, kGripCorner) -
                    QRegion(m_edges & Qt::LeftEdge ? kGripBand : 0,
                            m_edges & Qt::TopEdge ? kGripBand : 0, kGripCorner - kGripBand,
                            kGripCorner - kGripBand));
        } else {
            setGeometry(x, y, width, height);
        }
        raise();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) return;
        QWindow *handle = window()->windowHandle();
        if (handle && handle->startSystemResize(m_edges)) return;
        m_start = event->globalPosition().toPoint();
        m_startGeometry = window()->geometry();
        m_manual = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_manual) return;
        const QPoint d = event->globalPosition().toPoint() - m_start;
        QRect g = m_startGeometry;
        const QSize min = window()->minimumSize();
        if (m_edges & Qt::LeftEdge) g.setLeft(qMin(g.left() + d.x(), g.right() - min.width() + 1));
        if (m_edges & Qt::RightEdge) g.setRight(g.right() + d.x());
        if (m_edges & Qt::TopEdge) g.setTop(qMin(g.top() + d.y(), g.bottom() - min.height() + 1));
        if (m_edges & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
        window()->setGeometry(g);
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_manual = false; }

private:
    Qt::Edges m_edges;
    bool m_manual = false;
    QPoint m_start;
    QRect m_startGeometry;
};

} // namespace

QString DateCaption(const QDate &date)
{
    static const QString weekdays = QStringLiteral("一二三四五六日");
    return QStringLiteral("今天是 %1年%2月%3日(%4)")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(weekdays.at(date.dayOfWeek() - 1));
}

TMainFrm::TMainFrm(TNoteStore &store, Services &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_store(store), m_services(services),
      m_wallpaper(services)
{
    KqResources::init();
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("KQ桌面记事"));
    setWindowIcon(KqResources::appIcon());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // A screen smaller than the minimum gets a window that fits; the boxes then scroll.
    setMinimumSize(FormSize::minimumFor(primaryArea(), QSize(kMinWidth, kMinHeight)));
    resize(kDesignWidth, kDesignHeight);

    // The background first: everything else lies above it.
    m_imgBG = makePicture(this, "imgBG", QStringLiteral(":/images/bg_main.png"), true);
    m_imgBG->setMouseTracking(true);
    m_imgBG->installEventFilter(this);
    m_shpBG = new TOutline(this);
    m_shpBG->setObjectName(QStringLiteral("shpBG"));
    m_shpBG->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Pictures and texts on the background let its drag through.
    m_imgLogo = makePicture(this, "imgLogo", QStringLiteral(":/images/logo.png"));
    m_imgLogo->setGeometry(55, 11, 210, 56);
    m_imgLogo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_lblDateTime = new QLabel(this);
    m_lblDateTime->setObjectName(QStringLiteral("lblDateTime"));
    m_lblDateTime->setFont(UiStyle::pixelFont(QStringLiteral("微软雅黑"), 12, true));
    m_lblDateTime->setStyleSheet(QStringLiteral("color: #800000;"));
    m_lblDateTime->move(343, 19);
    m_lblDateTime->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_lblSet = new QLabel(QStringLiteral("|  选项"), this);
    m_lblSet->setObjectName(QStringLiteral("lblSet"));
    m_lblSet->setCursor(Qt::PointingHandCursor);
    m_lblSet->setStyleSheet(QStringLiteral("color: rgb(40, 72, 128);"));
    m_lblSet->adjustSize();
    m_lblSet->move(761, 60);
    m_lblSet->installEventFilter(this);
    m_topRight.append({m_lblSet, 761});

    m_imgAppToDesk = new TPictureButton(QStringLiteral(":/images/btn_apply_normal.png"),
                                        QStringLiteral(":/images/btn_apply_highlight.png"),
                                        QStringLiteral(":/images/btn_apply_down.png"), this);
    m_imgAppToDesk->setObjectName(QStringLiteral("imgAppToDesk"));
    m_imgAppToDesk->setGeometry(825, 49, 84, 29);
    m_topRight.append({m_imgAppToDesk, 825});
    connect(m_imgAppToDesk, &TPictureButton::clicked, this,
            [this] { m_wallpaper.imgAppToDeskClick(m_pnlRight, this); });
    connect(&m_wallpaper, &TWallpaperFlow::applyStarted, this, [this] { showApplyRunning(true); });
    connect(&m_wallpaper, &TWallpaperFlow::applyFinished, this,
            [this] { showApplyRunning(false); });

    createTitleButtons();

    // Outside pnlRight, so that it never reaches the wallpaper picture of the week panel.
    m_lblStoreNotice = new QLabel(this);
    m_lblStoreNotice->setObjectName(QStringLiteral("lblStoreNotice"));
    m_lblStoreNotice->setStyleSheet(QStringLiteral("color: red;"));
    m_lblStoreNotice->setFont(UiStyle::pixelFont(QStringLiteral("宋体"), 12));
    m_lblStoreNotice->setWordWrap(true);
    m_lblStoreNotice->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_lblStoreNotice->hide();

    m_pnlLeft = new QWidget(this);
    m_pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    m_pnlLeft->setGeometry(2, 80, 311, 441);
    auto *shpLeft = new QWidget(m_pnlLeft);
    shpLeft->setObjectName(QStringLiteral("shpLeft"));
    shpLeft->setAutoFillBackground(true);
    QPalette leftPal = shpLeft->palette();
    leftPal.setColor(QPalette::Window, kLeftColour);
    shpLeft->setPalette(leftPal);
    shpLeft->setGeometry(0, 253, 311, 441 - 253);

    m_chnRili = new TChnCalendar(m_pnlLeft);
    m_chnRili->setObjectName(QStringLiteral("chnRili"));
    m_chnRili->setGeometry(0, 0, 311, 253);
    // A click on the calendar takes the focus first, so the box being left saves its week
    // before the calendar changes it.
    m_chnRili->setFocusPolicy(Qt::ClickFocus);
    connect(m_chnRili, &TChnCalendar::OnChange, this, &TMainFrm::chnRiliChange);

    m_pnlWeb = new WebStrip(m_pnlLeft);
    m_pnlWeb->move(2, 253);

    m_imgAddToDesk = new TPictureButton(QStringLiteral(":/images/btn_addbg_normal.png"),
                                        QStringLiteral(":/images/btn_addbg_highlight.png"),
                                        QStringLiteral(":/images/btn_addbg_down.png"), m_pnlLeft);
    m_imgAddToDesk->setObjectName(QStringLiteral("imgAddToDesk"));
    m_imgAddToDesk->setGeometry(62, 312, 176, 50);
    connect(m_imgAddToDesk, &TPictureButton::clicked, this,
            [this] { m_wallpaper.imgAddToDeskClick(this); });

    m_pnlRight = new QWidget(this);
    m_pnlRight->setObjectName(QStringLiteral("pnlRight"));
    m_pnlRight->setAutoFillBackground(true);
    m_pnlRight->setPalette(pal);
    m_pnlRight->setGeometry(kRightLeft, kRightTop, 594, 445);

    // Stacking follows creation: caption bands, then the highlight band, then the captions.
    m_imgtitleYear1 = makePicture(m_pnlRight, "imgtitle_year1",
                                  QStringLiteral(":/images/caption_band_top.png"), true);
    m_imgtitleYear1->setGeometry(4, 0, 587, 26);
    m_imgtitleYear2 = makePicture(m_pnlRight, "imgtitle_year2",
                                  QStringLiteral(":/images/caption_band_bottom.png"), true);
    m_imgtitleYear2->setGeometry(4, 215, 587, 25);
    m_imgSelColor =
        makePicture(m_pnlRight, "imgSelColor", QStringLiteral(":/images/sel_day_band.png"), true);
    m_imgSelColor->setGeometry(5, 0, 190, 26);
    m_imgSelColor->hide();

    static const char *const captionNames[6] = {"lblweek1", "lblweek2", "lblweek3",
                                                "lblweek4", "lblweek5", "lblweek67"};
    static const char16_t *const captions[6] = {u"周 一", u"周 二", u"周 三",
                                                u"周 四", u"周 五", u"周 六/日"};
    const QFont captionFont = UiStyle::pixelFont(QStringLiteral("宋体"), 12);
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(QString::fromUtf16(captions[i]), m_pnlRight);
        label->setObjectName(QLatin1String(captionNames[i]));
        label->setFont(captionFont);
        label->setProperty("dayCaption", label->text());
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->adjustSize();
        m_lblweek[i] = label;
    }

    for (int i = 0; i < 6; ++i) {
        auto *box = new TNoteBox(m_pnlRight);
        box->setObjectName(QStringLiteral("redt%1").arg(i + 1));
        // Before the save it triggers: the box's stored form must be taken anew.
        connect(box, &QTextEdit::textChanged, this, [this, i] { m_captured[i].reset(); });
        connect(box, &QTextEdit::textChanged, this, &TMainFrm::redt1Exit);
        connect(box, &TNoteBox::exited, this, &TMainFrm::redt1Exit);
        m_redt[i] = box;
    }
    m_redt[0]->setKeepSelectionVisible(true);
    m_redt[5]->setKeepSelectionVisible(true);
    for (int i = 0; i + 1 < 6; ++i)
        setTabOrder(m_redt[i], m_redt[i + 1]);
    // The focused box is marked in the caption band's own colour, so the cue reads as part of it.
    const QImage band(QStringLiteral(":/images/caption_band_top.png"));
    const QColor cue =
        band.isNull() ? UiStyle::Accent : band.pixelColor(band.width() / 2, band.height() / 2);
    for (TNoteBox *box : m_redt)
        box->setFocusCueColor(cue);

    m_pnlYearLine0 = makeLine(m_pnlRight, "pnl_yearLine0");
    m_pnlYearLine1 = makeLine(m_pnlRight, "pnl_yearLine1");
    m_pnlYearLine2 = makeLine(m_pnlRight, "pnl_yearLine2");
    m_pnlYearLineREdge = makeLine(m_pnlRight, "pnl_yearLineREdge");
    m_pnlButtonline = makeLine(m_pnlRight, "pnl_buttonline");
    m_pnlYearLine0->setGeometry(2, 0, 1, 440);
    m_pnlYearLine1->setGeometry(197, 0, 1, 440);
    m_pnlYearLine2->setGeometry(394, 0, 1, 440);

    createEditingTools();
    createOptionsMenu();
    createHiddenControls();
    createFindPanel();

    for (Qt::Edges edges :
         {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
          Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
          Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        new TResizeGrip(edges, this);

    followWindowSize();
    ArrangeBoxes();
}

TMainFrm::~TMainFrm()
{
    // Focus moves while the children go must not start a save on a window being taken down.
    for (TNoteBox *box : m_redt)
        box->disconnect(this);
}

void TMainFrm::createTitleButtons()
{
    static const char *const names[9] = {
        "img_close_normal", "img_close_highlight", "img_close_down",
        "img_mini_normal",  "img_mini_highlight",  "img_mini_down",
        "img_max_normal",   "img_max_highlight",   "img_max_down"};
    static const char *const files[9] = {
        "btn_close_normal", "btn_close_highlight", "btn_close_down",
        "btn_mini_normal",  "btn_mini_highlight",  "btn_mini_down",
        "btn_max_normal",   "btn_max_highlight",   "btn_max_down"};
    // Design places; the minimise trio's normal picture sits one pixel right of the others.
    static const QPoint places[9] = {{873, 1}, {873, 1},  {873, 1},  {844, 1}, {843, 1},
                                     {843, 1}, {845, 25}, {845, 25}, {845, 25}};
    for (int i = 0; i < 9; ++i) {
        QLabel *picture = makePicture(
            this, names[i], QStringLiteral(":/images/%1.png").arg(QLatin1String(files[i])));
        picture->move(places[i]);
        picture->setMouseTracking(true);
        picture->installEventFilter(this);
        m_titlePictures[i] = picture;
        m_topRight.append({picture, places[i].x()});
    }
    // The maximise trio is never shown.
    for (int i : {MaxN, MaxH, MaxD})
        m_titlePictures[i]->hide();
    showTitleTrios(false, false, false, false);
}

void TMainFrm::createOptionsMenu()
{
    m_popSysset = new QMenu(this);
    m_popSysset->setObjectName(QStringLiteral("popSysset"));
    const auto item = [this](const char *name, const QString &caption, void (TMainFrm::*slot)()) {
        QAction *action = m_popSysset->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const auto separator = [this](const char *name) {
        m_popSysset->addSeparator()->setObjectName(QLatin1String(name));
    };
    item("N_DataOut", QStringLiteral("内   容   导   出"), &TMainFrm::N_DataOutClick);
    item("N_Find", QStringLiteral("查找记事"), &TMainFrm::N_FindClick);
    item("N_PrintWeek", QStringLiteral("打印本周…"), &TMainFrm::N_PrintWeekClick);
    item("N_ExportPdf", QStringLiteral("导出 PDF…"), &TMainFrm::N_ExportPdfClick);
    item("N_ExportAll", QStringLiteral("导出全部记事…"), &TMainFrm::N_ExportAllClick);
    item("N_BgTransparent", QStringLiteral("背景透明度调节"), &TMainFrm::N_BgTransparentClick);
    QAction *marks = m_popSysset->addAction(QStringLiteral("显示休班标记"));
    marks->setObjectName(QStringLiteral("N_WorkdayMarks"));
    marks->setCheckable(true);
    connect(marks, &QAction::triggered, this, &TMainFrm::N_WorkdayMarksClick);
    separator("N8");
    item("N7", QStringLiteral("登陆密码"), &TMainFrm::N7Click);
    item("N_Backup", QStringLiteral("备份与恢复"), &TMainFrm::N_BackupClick);
    item("N_SyncSet", QStringLiteral("同步设置…"), &TMainFrm::N_SyncSetClick);
    item("N_SyncNow", QStringLiteral("立即同步"), &TMainFrm::N_SyncNowClick);
    item("N_Anniversaries", QStringLiteral("纪念日"), &TMainFrm::N_AnniversariesClick);
    item("N_help", QStringLiteral("帮助说明"), &TMainFrm::N_helpClick);
    item("N_Submit", QStringLiteral("意见反馈"), &TMainFrm::N_SubmitClick);
    separator("N4");
    item("N_ExitPrj", QStringLiteral("退出程序"), &TMainFrm::N_ExitPrjClick);
}

void TMainFrm::createHiddenControls()
{
    m_edtMonth = new QLineEdit(this);
    m_edtMonth->setObjectName(QStringLiteral("edtMonth"));
    m_edtMonth->setGeometry(600, 20, 30, 20);
    m_edtMonth->hide();
    // The up-down is attached to the edit: its position is the edit's text.
    m_udMonth = new QSpinBox(this);
    m_udMonth->setObjectName(QStringLiteral("ud_Month"));
    m_udMonth->setRange(1, 12);
    m_udMonth->setGeometry(630, 20, 16, 20);
    m_udMonth->hide();
    connect(m_udMonth, &QSpinBox::valueChanged, m_edtMonth,
            [this](int v) { m_edtMonth->setText(QString::number(v)); });
    connect(m_edtMonth, &QLineEdit::textChanged, this, &TMainFrm::edtMonthChange);

    m_lblMonth = new QLabel(QStringLiteral("4"), this);
    m_lblMonth->setObjectName(QStringLiteral("lblMonth"));
    m_lblMonth->setFont(UiStyle::pixelFont(QStringLiteral("Arial"), 24, true));
    m_lblMonth->setStyleSheet(QStringLiteral("color: blue;"));
    m_lblMonth->setToolTip(QStringLiteral("选择月份"));
    m_lblMonth->setCursor(Qt::PointingHandCursor);
    m_lblMonth->move(280, 20);
    m_lblMonth->installEventFilter(this);
    m_lblMonth->hide();

    m_ppMonth = new QMenu(this);
    m_ppMonth->setObjectName(QStringLiteral("ppMonth"));
    for (int month = 1; month <= 12; ++month) {
        QAction *action = m_ppMonth->addAction(QStringLiteral("%1月").arg(month));
        action->setObjectName(QStringLiteral("N_Month%1").arg(month));
        connect(action, &QAction::triggered, this, [this, month] { N_MonthClick(month); });
    }

    static const char *const letters[5] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) {
        auto *button = new QPushButton(QLatin1String(letters[i]), this);
        button->setObjectName(QStringLiteral("btn") + QLatin1String(letters[i]));
        button->setFlat(true);
        button->setFont(UiStyle::pixelFont(QStringLiteral("Arial"), 16, true));
        button->setGeometry(480 + 22 * i, 20, 20, 22);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, i] { btnLetterClick(i + 1); });
        m_btnLetters[i] = button;
    }
}

void TMainFrm::createEditingTools()
{
    // The tool row (imgFont, btnGou, btnX, imgDate, imgRedColor, btnClearRdt) and the boxes'
    // menu pmDeskTopMonCal; owned by the window.
    auto *commands = new TEditCommands(this, m_pnlRight, m_services);
    QMenu *menu = commands->pmDeskTopMonCal();
    menu->addSeparator()->setObjectName(QStringLiteral("N_HistorySeparator"));
    QAction *history = menu->addAction(QStringLiteral("历史版本"));
    history->setObjectName(QStringLiteral("N_History"));
    connect(history, &QAction::triggered, this, &TMainFrm::N_HistoryClick);
}

bool TMainFrm::FormCreate()
{
    // Start empty: a step below that fails leaves no list or week from before.
    m_wallpaper.FBgPicName.clear();
    FStyleNo = 1;
    m_wallpaper.PicBGList.clear();
    WeekList = TWeekList{};
    // Nothing is saved until the first load has filled the boxes and the window has shown.
    NotesReady = false;
    FShown = false;

    // The holiday arrangements and their marks come before the calendar's first month.
    // A fixed file clears its notice and recolours the month without a restart.
    m_holidays = new THolidayFileWatcher(UserHolidayFilePath(), this);
    connect(m_holidays, &THolidayFileWatcher::Changed, this, [this] {
        m_chnRili->reloadMonth();
        updateStoreNotice();
    });
    m_chnRili->setClock([this] { return m_services.now(); });
    updateStoreNotice();
    // Marks stay on unless the file holds 0; the file is written when the user chooses.
    const auto marksFile = TextFile::readLines(ProgramFolder::path(kWorkdayMarksFile));
    const bool marks = !marksFile || marksFile->isEmpty() || marksFile->first().trimmed() != u"0";
    m_chnRili->setShowWorkdayMarks(marks);
    m_popSysset->findChild<QAction *>(QStringLiteral("N_WorkdayMarks"))->setChecked(marks);

    anniversariesChanged();
    // OnChange runs chnRiliChange: the week is loaded and the day marked.
    const QDateTime now = m_services.now();
    m_chnRili->setDateTime(ValueOfDateTime(now));
    // The control starts at now as well and stays silent for an unchanged value; within the
    // same millisecond the week would stay unloaded and nothing would ever be saved.
    if (!NotesReady) chnRiliChange();

    // Before the window is ever shown, so that a refused password shows no notes.
    if (!CheckLoginPassword(this, m_services)) return false;

    auto *reminders = new AnniversaryReminderClock([this] { return notesHandle(); }, this);
    connect(reminders, &AnniversaryReminderClock::notice, this, [this](const QStringList &texts) {
        m_anniversaryNotice = texts.join(QStringLiteral("；"));
        updateStoreNotice();
    });
    reminders->start();

    const QDate today = now.date();
    m_lblDateTime->setText(DateCaption(today));
    m_lblDateTime->adjustSize();

    FMonthStr = QString::number(today.month());
    m_udMonth->setValue(today.month());
    m_edtMonth->setText(FMonthStr);

    // A damaged settings file is reported and ends the creation here: no picture list,
    // designed bounds.
    QString error;
    if (!m_wallpaper.LoadConfigSetBg(&error)) {
        m_services.message(this, error);
        keepDesignedBounds();
        return true;
    }

    if (!m_wallpaper.LoadPicBGList(false, &error)) {
        m_services.message(this, error);
        keepDesignedBounds();
        return true;
    }

    LoadFormSize();
    return true;
}

void TMainFrm::CreateSecondaryWindows()
{
    // DeskBGSetFrm and MixPicFrm only hold state of the wallpaper flow and came with it.
    m_wallpaper.PicSelFrm(this);
    m_wallpaper.InforFrm(this);
    if (!m_pwsetFrm) m_pwsetFrm = new TpwsetFrm(m_services, this);
    m_wallpaper.SetTransFrm(this);
}

void TMainFrm::FormShow()
{
    // The strip keeps its blank page when it cannot start; nothing is reported.
    m_pnlWeb->start();

    // Read at the first show, not at creation: the boxes take their colour once they exist.
    m_wallpaper.LoadTransMode();
    const QColor boxColor = m_wallpaper.BoxColor();
    for (TNoteBox *box : m_redt)
        box->setBackgroundColor(boxColor);

    // Last, so that the show's own work above saves nothing.
    FShown = true;
}

void TMainFrm::keepDesignedBounds()
{
    QRect bounds(QPoint(0, 0), QSize(kDesignWidth, kDesignHeight));
    if (const QRect area = primaryArea(); !area.isEmpty()) {
        bounds.setSize(bounds.size().boundedTo(area.size()).expandedTo(minimumSize()));
        bounds.moveCenter(area.center());
        bounds = FormSize::placedBounds(bounds, {}, area);
    }
    resize(bounds.size());
    move(bounds.topLeft());
}

QRect TMainFrm::primaryArea() const
{
    return FormSize::placementArea(m_services.screenGeometry(), m_services.availableGeometry());
}

QRect TMainFrm::placedGeometry(const QRect &bounds) const
{
    return FormSize::placedBounds(
        bounds,
        FormSize::placementAreas(m_services.screenGeometries(), m_services.availableGeometries()),
        primaryArea());
}

void TMainFrm::LoadFormSize()
{
    const FormSize::Contents file = FormSize::read();
    if (!file.exists) {
        QRect bounds(QPoint(0, 0), minimumSize());
        if (const QRect area = primaryArea(); !area.isEmpty()) bounds.moveCenter(area.center());
        bounds = placedGeometry(bounds);
        FSavedWidth = bounds.width();
        FSavedHeight = bounds.height();
        FSavedLeft = bounds.left();
        FSavedTop = bounds.top();
        FStyleNo = 1;
        applyBounds();
        QString error;
        if (!FormSize::write({FStyleNo, FSavedWidth, FSavedHeight, FSavedLeft, FSavedTop},
                             FMonthStr, &error))
            m_services.message(this, error);
        return;
    }

    int *const fields[5] = {&FStyleNo, &FSavedWidth, &FSavedHeight, &FSavedLeft, &FSavedTop};
    for (int i = 0; i < file.values.size(); ++i)
        *fields[i] = file.values[i];
    if (!file.error.isEmpty()) {
        m_services.message(this, file.error);
        keepDesignedBounds();
        return;
    }
    // Line 6 as far as it goes; a bad one is ignored.
    if (file.monthText) {
        FMonthStr = *file.monthText;
        if (file.month) {
            m_udMonth->setValue(*file.month);
            m_lblMonth->setText(*file.monthText);
        }
    }
    applyBounds();
}

void TMainFrm::applyBounds()
{
    QRect bounds = FormSize::fittedBounds(FSavedLeft, FSavedTop, FSavedWidth, FSavedHeight,
                                          m_services.availableGeometries(), minimumSize());
    bounds = placedGeometry(bounds);
    resize(bounds.size());
    // The restore button returns to these; a size the screens cannot hold is not kept.
    FSavedWidth = width();
    FSavedHeight = height();
    move(bounds.topLeft());
}

bool TMainFrm::SaveFormSize()
{
    QString error;
    if (FormSize::write({FStyleNo, FSavedWidth, FSavedHeight, FSavedLeft, FSavedTop},
                        m_lblMonth->text(), &error))
        return true;
    m_services.message(this, error);
    return false;
}

double TMainFrm::selectedDateTime() const
{
    return m_chnRili->DateTime();
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_formShowDone && !event->spontaneous()) {
        m_formShowDone = true;
        FormShow();
    }
}

void TMainFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followWindowSize();
    ArrangeBoxes();
}

void TMainFrm::followWindowSize()
{
    m_imgBG->setGeometry(rect());
    m_shpBG->setGeometry(rect());
    const int dx = width() - kDesignWidth;
    for (const auto &[widget, designX] : m_topRight)
        widget->move(designX + dx, widget->y());
    m_pnlRight->setGeometry(kRightLeft, kRightTop, width() - kRightLeft - kRightGapX,
                            height() - kRightTop - kRightGapY);
    placeStoreNotice();
    placeFindPanel();
    for (auto *grip :
         findChildren<QWidget *>(QStringLiteral("resizeGrip"), Qt::FindDirectChildrenOnly))
        static_cast<TResizeGrip *>(grip)->place();
}

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_imgBG) {
        if (type == QEvent::MouseButtonPress && asMouse(event)->button() == Qt::LeftButton) {
            QWindow *handle = windowHandle();
            if (!handle || !handle->startSystemMove())
                m_dragOffset = asMouse(event)->globalPosition().toPoint() - pos();
            return true;
        }
        if (type == QEvent::MouseMove) {
            imgBGMouseMove();
            if (m_dragOffset && (asMouse(event)->buttons() & Qt::LeftButton))
                move(asMouse(event)->globalPosition().toPoint() - *m_dragOffset);
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            m_dragOffset.reset();
            return true;
        }
        return false;
    }
    if (watched == m_lblSet || watched == m_lblMonth) {
        if (type == QEvent::MouseButtonRelease && asMouse(event)->button() == Qt::LeftButton) {
            watched == m_lblSet ? lblSetClick() : lblMonthClick();
            return true;
        }
        return false;
    }
    const int index = int(std::find(m_titlePictures.begin(), m_titlePictures.end(), watched) -
                          m_titlePictures.begin());
    if (index >= int(m_titlePictures.size())) return QWidget::eventFilter(watched, event);
    if (type == QEvent::MouseMove && index == CloseN)
        img_close_normalMouseMove();
    else if (type == QEvent::MouseMove && index == MiniN)
        img_mini_normalMouseMove();
    else if (type == QEvent::MouseMove && index == MaxN)
        img_max_normalMouseMove();
    else if (type == QEvent::MouseButtonPress && asMouse(event)->button() == Qt::LeftButton) {
        // The press hides the picture it lands on, which drops Qt's implicit grab and with it
        // the release; the down picture in the same place takes the grab instead.
        if (index == CloseH) {
            img_close_highlightMouseDown();
            m_titlePictures[CloseD]->grabMouse();
        } else if (index == MiniH) {
            img_mini_highlightMouseDown();
            m_titlePictures[MiniD]->grabMouse();
        } else if (index == MaxH) {
            img_max_highlightMouseDown();
        }
    } else if (type == QEvent::MouseButtonRelease && asMouse(event)->button() == Qt::LeftButton) {
        // A click: released over the picture that was pressed.
        auto *picture = static_cast<QWidget *>(watched);
        if (QWidget *grabber = QWidget::mouseGrabber();
            grabber == m_titlePictures[CloseD] || grabber == m_titlePictures[MiniD])
            grabber->releaseMouse();
        if (picture->rect().contains(asMouse(event)->position().toPoint())) {
            if (index == CloseH || index == CloseD)
                img_close_highlightClick();
            else if (index == MiniH || index == MiniD)
                img_mini_highlightClick();
            else if (index == MaxH)
                img_max_highlightClick();
        } else {
            imgBGMouseMove();
        }
    } else if (type == QEvent::Leave && (index == CloseH || index == MiniH) &&
               QGuiApplication::mouseButtons() == Qt::NoButton) {
        // The pointer may leave over a panel rather than the background: drop the highlight.
        imgBGMouseMove();
    }
    return false;
}

void TMainFrm::showTitleTrios(bool closeHighlight, bool closeDown, bool miniHighlight,
                              bool miniDown)
{
    m_titlePictures[CloseN]->setVisible(!closeHighlight && !closeDown);
    m_titlePictures[CloseH]->setVisible(closeHighlight);
    m_titlePictures[CloseD]->setVisible(closeDown);
    m_titlePictures[MiniN]->setVisible(!miniHighlight && !miniDown);
    m_titlePictures[MiniH]->setVisible(miniHighlight);
    m_titlePictures[MiniD]->setVisible(miniDown);
    for (int down : {CloseD, MiniD})
        if (!m_titlePictures[down]->isVisible() && QWidget::mouseGrabber() == m_titlePictures[down])
            m_titlePictures[down]->releaseMouse();
}

void TMainFrm::imgBGMouseMove()
{
    showTitleTrios(false, false, false, false);
}

void TMainFrm::img_close_normalMouseMove()
{
    showTitleTrios(true, false, false, false);
}

void TMainFrm::img_close_highlightMouseDown()
{
    showTitleTrios(false, true, false, false);
}

void TMainFrm::img_close_highlightClick()
{
    if (!confirmLeave()) {
        showTitleTrios(false, false, false, false);
        return;
    }
    // A window dragged partly off the screens comes back whole next time.
    const QRect placed = placedGeometry(geometry());
    FSavedWidth = placed.width();
    FSavedHeight = placed.height();
    FSavedLeft = placed.left();
    FSavedTop = placed.top();
    // A file that cannot be written keeps the program open.
    if (!SaveFormSize()) {
        showTitleTrios(false, false, false, false);
        return;
    }
    endApplication();
}

void TMainFrm::img_mini_normalMouseMove()
{
    showTitleTrios(false, false, true, false);
}

void TMainFrm::img_mini_highlightMouseDown()
{
    showTitleTrios(false, false, false, true);
}

void TMainFrm::img_mini_highlightClick()
{
    // Minimised, not hidden: the task bar button is the way back.
    showTitleTrios(false, false, false, false);
    showMinimized();
}

void TMainFrm::img_max_normalMouseMove()
{
    showTitleTrios(false, false, false, false);
}

void TMainFrm::img_max_highlightMouseDown()
{
    showTitleTrios(false, false, false, false);
}

void TMainFrm::img_max_highlightClick()
{
    showTitleTrios(false, false, false, false);
    const QRect area = primaryArea();
    if (area.isEmpty()) return;
    QRect bounds(QPoint(0, 0),
                 size() == area.size() ? QSize(FSavedWidth, FSavedHeight) : area.size());
    bounds.moveCenter(area.center());
    bounds = FormSize::placedBounds(bounds, {}, area);
    resize(bounds.size());
    move(bounds.topLeft());
}

void TMainFrm::endApplication()
{
    m_services.quit();
}

void TMainFrm::showApplyRunning(bool running)
{
    if (running) m_applyCursor = m_imgAppToDesk->cursor();
    m_imgAppToDesk->setEnabled(!running);
    m_imgAppToDesk->setCursor(running ? QCursor(Qt::BusyCursor) : m_applyCursor);
}

void TMainFrm::lblSetClick()
{
    m_popSysset->popup(m_lblSet->mapToGlobal(QPoint(0, m_lblSet->height())));
}

void TMainFrm::N_DataOutClick()
{
    WeekExport::N_DataOutClick(m_services, this, WeekList, m_redt, selectedDateTime());
}

sqlite3 *TMainFrm::notesHandle() const
{
    return m_store.database() ? m_store.database()->handle() : nullptr;
}

void TMainFrm::N_PrintWeekClick()
{
    std::array<const QTextDocument *, 6> boxes{};
    // A refused note is not in its box; the print reads it from the database.
    for (int i = 0; i < 6; ++i)
        boxes[i] = m_refused[i] ? nullptr : m_redt[i]->document();
    PagesUi::printWeek(m_services, this, notesHandle(), DateOfValueOrEpoch(WeekList[0].Date),
                       boxes);
}

void TMainFrm::N_ExportPdfClick()
{
    if (FShown && NotesReady && !FLoadFailed) SaveWeekNotes();
    PagesUi::exportPdf(m_services, this, notesHandle(), DateOfValueOrEpoch(selectedDateTime()));
}

void TMainFrm::N_ExportAllClick()
{
    if (FShown && NotesReady && !FLoadFailed) SaveWeekNotes();
    PagesUi::exportAll(m_services, this, notesHandle());
}

void TMainFrm::N_FindClick()
{
    m_findPanel->open();
}

void TMainFrm::createFindPanel()
{
    m_findPanel = new TFindPanel([this](const QDate &day) { return openFoundDay(day); }, this);
    if (m_store.database()) m_findPanel->setDatabase(m_store.database()->path());
    // Saves follow every keystroke; this one covers text whose save is still owed.
    m_findPanel->setBeforeSearch([this] { redt1Exit(); });
    m_findPanel->setDayFinder([this](const QStringList &words) {
        return m_anniversaries
                   ? FindAnniversaries(m_anniversaries->entries(), words, m_services.now().date())
                   : QList<TNoteSearch::Hit>();
    });
    const auto shortcut = [this](const QKeySequence &keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { N_FindClick(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { m_findPanel->findNext(); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_findPanel->findPrevious(); });
    m_chnRili->setNoteDays([this](const QDate &day) { return hasNote(day); });
    placeFindPanel();
}

void TMainFrm::placeFindPanel()
{
    // In the calendar's place while open: the whole column lists eight days and more at the
    // normal size, each with its date, lunar day and matching line; the week view beside it
    // shows the chosen day's note, and closing the panel brings the calendar back.
    constexpr int top = kRightTop, bottomGap = kDesignHeight - kRightTop - 441;
    m_findPanel->setGeometry(m_pnlLeft->x(), top, m_pnlLeft->width(),
                             std::max(height() - top - bottomGap, 120));
}

QTextEdit *TMainFrm::openFoundDay(const QDate &day)
{
    // Through the calendar, so that the week loads as after a click.
    if (DateOfValue(selectedDateTime()) != day) m_chnRili->setDateTime(ValueOfDate(day));
    const QString key = DateKeyOf(ValueOfDate(day));
    for (int i = 0; i < 6; ++i)
        if (WeekList[i].DateKey == key) return m_redt[i];
    return nullptr; // the week did not change: a failed save is being asked about
}

bool TMainFrm::hasNote(const QDate &day)
{
    const QDate month(day.year(), day.month(), 1);
    // A month build asks for its days in order, so its first day reads the month afresh: one
    // query per build.
    if (day.day() == 1 || month != m_marksMonth) {
        m_marksMonth = month;
        m_markDays.clear();
        if (NotesDatabase *db = m_store.database()) {
            const TNoteSearch::Marks marks = TNoteSearch(*db).monthMarks(day.year(), day.month());
            if (marks.ok) m_markDays = marks.days;
        }
    }
    return m_markDays.contains(day.day());
}

void TMainFrm::refreshNoteMarks()
{
    m_chnRili->setNoteDays([this](const QDate &day) { return hasNote(day); });
}

void TMainFrm::N_BgTransparentClick()
{
    const QColor colour = m_wallpaper.N_BgTransparentClick(this);
    for (TNoteBox *box : m_redt)
        box->setBackgroundColor(colour);
}

void TMainFrm::N_WorkdayMarksClick(bool checked)
{
    m_chnRili->setShowWorkdayMarks(checked);
    if (!TextFile::writeLines(ProgramFolder::path(kWorkdayMarksFile),
                              {checked ? QStringLiteral("1") : QStringLiteral("0")}))
        m_services.message(this, QStringLiteral("无法保存设置文件“WorkdayMarks.ini”。"));
}

void TMainFrm::N7Click()
{
    if (!m_pwsetFrm) m_pwsetFrm = new TpwsetFrm(m_services, this);
    m_pwsetFrm->ShowModal();
}

void TMainFrm::startSync()
{
    if (!m_sync) m_sync = new TSyncLink(*this, m_services, databasePath());
}

void TMainFrm::setSyncNotice(const QString &notice)
{
    m_syncNotice = notice;
    updateStoreNotice();
}

void TMainFrm::N_SyncSetClick()
{
    startSync();
    m_sync->openSettings();
}

void TMainFrm::N_SyncNowClick()
{
    startSync();
    m_sync->syncNow();
}

void TMainFrm::N_BackupClick()
{
    // Typing not yet written would otherwise be lost to a restore or missing from a backup.
    if (FShown && NotesReady && !FLoadFailed) SaveWeekNotes();
    if (!m_store.database()) return;
    TBackupFrm window(m_services, this, *m_store.database(),
                      [this](const QString &backup) { return restoreBackup(backup); });
    window.ShowModal();
}

void TMainFrm::N_AnniversariesClick()
{
    if (!m_anniversaries) return;
    TAnniversaryFrm window(m_services, this, m_anniversaries->handle(),
                           DateOfValue(selectedDateTime()).value_or(m_services.now().date()),
                           [this] { anniversariesChanged(); });
    window.ShowModal();
}

void TMainFrm::anniversariesChanged()
{
    if (!m_anniversaries)
        m_anniversaries = std::make_unique<AnniversaryBook>([this] { return notesHandle(); });
    m_anniversaries->reload();
    showWeekAnniversaries();
    m_chnRili->setAnniversaryDays(
        [this](const QDate &day) { return m_anniversaries->namesOn(day); });
}

void TMainFrm::showWeekAnniversaries()
{
    for (int slot = 0; slot < 6; ++slot) {
        QStringList names;
        // The weekend box names Sunday's days after Saturday's.
        for (int day = slot; m_anniversaries && day <= (slot == 5 ? 6 : slot); ++day)
            if (const auto date = DateOfValue(WeekList[day].Date))
                names += m_anniversaries->namesOn(*date);
        QLabel *label = m_lblweek[slot];
        const QString text =
            label->property("dayCaption").toString() +
            (names.isEmpty() ? QString() : QStringLiteral("  ") + names.join(u'、'));
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight,
                                                       std::max(40, m_redt[slot]->width() - 20)));
        label->setToolTip(names.join(u'\n'));
        label->adjustSize();
    }
}

void TMainFrm::N_HistoryClick()
{
    const auto *commands = findChild<TEditCommands *>();
    TNoteBox *box = commands ? commands->targetBox() : nullptr;
    const auto found = std::find(m_redt.begin(), m_redt.end(), box);
    if (!box || found == m_redt.end()) return;
    const int slot = int(found - m_redt.begin());
    if (FShown && NotesReady && !FLoadFailed) SaveWeekNotes();
    NotesError error = NotesError::own(NotesError::Missing, {});
    const auto versions = m_store.database() ? TNoteVersions::list(*m_store.database(),
                                                                   WeekList[slot].DateKey, &error)
                                             : std::nullopt;
    if (!versions) {
        m_services.message(
            this, QStringLiteral("无法读取历史版本：") +
                      StoreErrorReason(error, ProgramFolder::path(QStringLiteral("Data"))));
        return;
    }
    const QDate day = QDate::fromString(WeekList[slot].DateKey, QStringLiteral("yyyyMMdd"));
    THistoryFrm window(m_services, this);
    window.setVersions(day.toString(QStringLiteral("yyyy年M月d日")), *versions, !box->isReadOnly());
    if (window.ShowModal() != QDialog::Accepted || !window.chosen()) return;
    restoreVersion(slot + 1, window.chosen()->content);
}

void TMainFrm::restoreVersion(int n, const QByteArray &content)
{
    TNoteBox *box = redt(n);
    if (box->isReadOnly()) return;
    m_store.startSession(WeekList[n - 1].DateKey);
    const std::unique_ptr<QTextDocument> doc = box->readDocument(content);
    // One edit block: the box's own undo takes the whole restore back.
    QTextCursor cursor(box->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertFragment(QTextDocumentFragment(doc.get()));
    cursor.endEditBlock();
}

QString TMainFrm::databasePath() const
{
    return m_store.database() ? m_store.database()->path() : QString();
}

TNoteBackup::Result TMainFrm::restoreBackup(const QString &backupPath)
{
    if (FShown && NotesReady && !FLoadFailed) SaveWeekNotes();
    if (!m_store.database()) return {false, {}, NotesError::own(NotesError::Missing, {}), {}};
    // Into the open connection: the store and the search see the restored notes at their next
    // read.
    const TNoteBackup::Result result =
        TNoteBackup::restore(*m_store.database(), backupPath, m_services.now());
    LoadWeekNotes(m_shownDate);
    MarkSelectedDay(m_shownDate);
    refreshNoteMarks();
    anniversariesChanged();
    return result;
}

void TMainFrm::startAutoBackup()
{
    if (!m_autoBackup) {
        if (!m_store.database()) return;
        m_autoBackup = new TAutoBackup(m_services, *m_store.database(), this);
        connect(m_autoBackup, &TAutoBackup::finished, this,
                [this](const TNoteBackup::Result &result) {
                    // Told once: a failure that repeats does not come back after being read.
                    if (result.ok)
                        m_backupNotice.clear();
                    else if (m_backupNotice.isEmpty())
                        m_backupNotice = QStringLiteral("自动备份失败：") +
                                         BackupErrorReason(result.error, databasePath()) +
                                         QStringLiteral("，稍后再试。");
                    else
                        return;
                    m_backupDetail = result.error.detail;
                    updateStoreNotice();
                });
        m_autoBackup->startTimer();
    }
    m_autoBackup->check();
}

void TMainFrm::N_helpClick()
{
    QDesktopServices::openUrl(WebLinks::helpUrl());
}

void TMainFrm::N_SubmitClick()
{
    QDesktopServices::openUrl(WebLinks::feedbackUrl());
}

void TMainFrm::N_ExitPrjClick()
{
    // The notes are saved already, unless the last save failed; the bounds are not written.
    if (confirmLeave()) endApplication();
}

void TMainFrm::lblMonthClick()
{
    m_ppMonth->popup(m_lblMonth->mapToGlobal(QPoint(0, m_lblMonth->height())));
}

void TMainFrm::edtMonthChange()
{
    if (!FShown) return;
    FMonthStr = m_edtMonth->text();
    m_lblMonth->setText(FMonthStr);
}

void TMainFrm::N_MonthClick(int month)
{
    FMonthStr = QString::number(month);
    m_lblMonth->setText(FMonthStr);
}

void TMainFrm::btnLetterClick(int styleNo)
{
    for (int i = 0; i < 5; ++i)
        m_btnLetters[i]->setStyleSheet(i + 1 == styleNo ? QStringLiteral("color: red;")
                                                        : QStringLiteral("color: black;"));
    FStyleNo = styleNo;
}

void TMainFrm::ArrangeBoxes()
{
    const int W = m_pnlRight->width();
    const int H = m_pnlRight->height();
    // The parts anchored to the panel's right and bottom edges.
    m_imgtitleYear1->resize(W - 7, m_imgtitleYear1->height());
    m_imgtitleYear2->resize(W - 7, m_imgtitleYear2->height());
    m_pnlYearLineREdge->setGeometry(W - 3, 0, 1, H - 5);
    m_pnlButtonline->setGeometry(2, H - 5, W - 4, 1);
    for (QWidget *line : {m_pnlYearLine0, m_pnlYearLine1, m_pnlYearLine2})
        line->resize(1, H - 5);

    // Integer division truncating toward zero throughout, as the layout was designed.
    m_pnlYearLine1->move((W - 4) / 3 + 1, m_pnlYearLine1->y());
    m_pnlYearLine2->move(((W - 4) / 3) * 2 + 2, m_pnlYearLine2->y());
    m_imgtitleYear2->move(m_imgtitleYear2->x(), (H - 50) / 2 + 18);

    const std::array<QWidget *, 3> columns{m_pnlYearLine0, m_pnlYearLine1, m_pnlYearLine2};
    const int topRowTop = m_imgtitleYear1->y() + 26;
    const int topRowHeight = m_imgtitleYear2->y() - m_imgtitleYear1->y() - 26;
    const int bottomRowTop = m_imgtitleYear2->y() + 26;
    const int bottomRowHeight = m_pnlButtonline->y() - m_imgtitleYear2->y() - 26;
    for (int i = 0; i < 6; ++i) {
        const int column = i % 3;
        const bool top = i < 3;
        const int width = column == 2 ? (W - 5) / 3 - 4 : (W - 5) / 3;
        m_redt[i]->setGeometry(columns[column]->x() + 1, top ? topRowTop : bottomRowTop, width,
                               top ? topRowHeight : bottomRowHeight);
        m_redt[i]->setFrameShape(QFrame::NoFrame);
    }

    for (int i = 0; i < 3; ++i) {
        m_lblweek[i]->move(columns[i]->x() + 10, (m_imgtitleYear1->height() - 12) / 2);
        m_lblweek[i + 3]->move(columns[i]->x() + 10, m_imgtitleYear2->y() + 8);
    }
    showWeekAnniversaries();

    MarkSelectedDay(selectedDateTime());
}

void TMainFrm::MarkSelectedDay(double d)
{
    m_imgSelColor->hide();
    const QString key = DateKeyOf(d);
    for (int i = 0; i < 7; ++i) {
        if (WeekList[i].DateKey.isEmpty() || DateKeyOf(WeekList[i].Date) != key) continue;
        QWidget *from = m_pnlYearLine2;
        QWidget *to = m_pnlYearLineREdge;
        if (i == 0 || i == 3) {
            from = m_pnlYearLine0;
            to = m_pnlYearLine1;
        } else if (i == 1 || i == 4) {
            from = m_pnlYearLine1;
            to = m_pnlYearLine2;
        }
        const int top = i <= 2 ? m_imgtitleYear1->y() : m_imgtitleYear2->y();
        m_imgSelColor->setGeometry(from->x() + 1, top, to->x() - from->x() - 2, 26);
        m_imgSelColor->show();
        return;
    }
}

void TMainFrm::chnRiliChange()
{
    const double d = selectedDateTime();
    if (!m_saveError.isEmpty() && !FLoadFailed) {
        // The boxes hold text the database does not: a reload, even of the same week, would
        // drop it.
        TWeekList target;
        BuildWeek(target, d);
        if (target[0].DateKey == WeekList[0].DateKey) {
            m_shownDate = d;
            MarkSelectedDay(d);
            return;
        }
        if (m_pendingDate) {
            m_pendingDate = d;
            return;
        }
        SaveWeekNotes();
        if (!m_saveError.isEmpty()) {
            m_pendingDate = d;
            QTimer::singleShot(0, this, &TMainFrm::askBeforeSwitch);
            return;
        }
    }
    LoadWeekNotes(d);
    MarkSelectedDay(d);
}

void TMainFrm::askBeforeSwitch()
{
    if (!m_pendingDate) return;
    const double target = *m_pendingDate;
    const bool leave = confirmLeave();
    m_pendingDate.reset();
    if (leave) {
        LoadWeekNotes(target);
        MarkSelectedDay(target);
    } else {
        // Back to the day of the week in the boxes; the same week is not reloaded.
        m_chnRili->setDateTime(m_shownDate);
    }
}

bool TMainFrm::confirmLeave()
{
    if (m_saveError.isEmpty() || FLoadFailed) return true;
    SaveWeekNotes();
    while (!m_saveError.isEmpty()) {
        const QString reason =
            StoreErrorReason(m_saveError, ProgramFolder::path(QStringLiteral("Data")));
        enum { Retry, Discard, Cancel };
        const int chosen =
            m_services.ask(this, QStringLiteral("unsavedQuestion"),
                           QStringLiteral("本周记事尚未保存：%1。仍要离开吗？").arg(reason),
                           {{QStringLiteral("重试"), QMessageBox::AcceptRole},
                            {QStringLiteral("放弃修改"), QMessageBox::DestructiveRole},
                            {QStringLiteral("取消"), QMessageBox::RejectRole}},
                           Cancel, Cancel);
        if (chosen == Retry) {
            SaveWeekNotes();
            continue;
        }
        return chosen == Discard;
    }
    return true;
}

bool TMainFrm::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the six boxes only, whatever else could take the focus.
    const auto it = std::find(m_redt.begin(), m_redt.end(), focusWidget());
    if (it == m_redt.end()) return QWidget::focusNextPrevChild(next);
    const int from = int(it - m_redt.begin());
    const int to = (from + (next ? 1 : 5)) % 6;
    m_redt[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    if (!confirmLeave()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainFrm::redt1Exit()
{
    if (FShown && NotesReady && !FLoadFailed) SaveWeekNotes();
}

void TMainFrm::LoadWeekNotes(double date)
{
    NotesReady = false;
    BuildWeek(WeekList, date);
    m_shownDate = date;
    showWeekAnniversaries();
    m_refused.fill(false);
    bool failed = false;
    NotesError failure;
    int slot = 0;
    for (; slot < 6; ++slot) {
        const TNoteStore::ReadResult note = m_store.readNote(WeekList[slot].DateKey);
        if (!note.ok) {
            failed = true;
            failure = note.error;
            break;
        }
        TNoteBox *box = m_redt[slot];
        std::unique_ptr<QTextDocument> doc;
        if (note.content.size() <= kMaxNoteBytes) {
            doc = box->readDocument(note.content);
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
                if (block.length() > kMaxParagraphChars) {
                    doc.reset();
                    break;
                }
        }
        if (!doc) {
            m_refused[slot] = true;
            doc = box->readDocument({});
        }
        box->takeDocument(std::move(doc));
    }
    // The keys now belong to the new week: boxes still holding the old week's text must
    // never be saved under them, so they are emptied and saving stays off until a good load.
    for (int rest = slot; rest < 6; ++rest)
        m_redt[rest]->loadDocument({});
    FLoadFailed = failed;
    // Typing that could not be saved would be lost without a trace; a refused note is never
    // written over.
    for (int i = 0; i < 6; ++i) {
        m_redt[i]->setReadOnly(FLoadFailed || m_refused[i]);
        m_redt[i]->setPlaceholderText(m_refused[i] ? QStringLiteral("这一天的记事过长，没有载入。")
                                                   : QString());
    }
    for (int i = 0; i < 6; ++i)
        m_blank[i] = TNoteSearch::isBlank(m_redt[i]->toPlainText());
    m_loadError = failure;
    for (auto &captured : m_captured)
        captured.reset();
    // A failure of the week before is no longer the boxes' concern.
    m_saveError.clear();
    updateStoreNotice();
    NotesReady = true;
}

void TMainFrm::SaveWeekNotes()
{
    NotesReady = false;
    std::array<TNoteStore::Slot, 6> notes;
    for (int j = 0; j < 6; ++j) {
        notes[j].key = WeekList[j].DateKey;
        notes[j].keep = m_refused[j];
        // Encoding a long note costs milliseconds; a box unchanged since its last capture
        // gives the same bytes, which the store then finds equal to what it holds.
        if (!m_captured[j])
            m_captured[j] = Captured{m_redt[j]->saveDocument(), m_redt[j]->plainTextCrLf()};
        notes[j].content = m_captured[j]->content;
        notes[j].plainText = m_captured[j]->plainText;
    }
    const std::array<NotesError, 6> errors = m_store.saveWeek(notes);
    m_saveError.clear();
    for (const NotesError &error : errors) {
        if (!error.isEmpty()) {
            m_saveError = error;
            break;
        }
    }
    bool marksChanged = false;
    for (int j = 0; j < 6; ++j) {
        if (!errors[j].isEmpty() || notes[j].keep) continue;
        const bool blank = TNoteSearch::isBlank(notes[j].plainText);
        marksChanged = marksChanged || blank != m_blank[j];
        m_blank[j] = blank;
    }
    updateStoreNotice();
    NotesReady = true;
    if (marksChanged) refreshNoteMarks();
    m_findPanel->notesChanged();
}

void TMainFrm::updateStoreNotice()
{
    const QString dataFolder = ProgramFolder::path(QStringLiteral("Data"));
    QStringList lines, details;
    if (FLoadFailed) {
        lines << QStringLiteral("加载失败：") + StoreErrorReason(m_loadError, dataFolder) +
                     QStringLiteral("。");
        details << m_loadError.detail;
    } else if (!m_saveError.isEmpty()) {
        lines << QStringLiteral("保存失败：") + StoreErrorReason(m_saveError, dataFolder) +
                     QStringLiteral("。");
        details << m_saveError.detail;
    }
    static const char16_t *const days[6] = {u"周一", u"周二", u"周三",
                                            u"周四", u"周五", u"周六/日"};
    QStringList refused;
    for (int i = 0; i < 6; ++i)
        if (m_refused[i]) refused << QString::fromUtf16(days[i]);
    if (!refused.isEmpty()) {
        lines << refused.join(QStringLiteral("、")) +
                     QStringLiteral("的记事过长，未载入，不会被改写。");
        details << QStringLiteral("一条记事最多 %1 MB，一段最多 %2 字。")
                       .arg(kMaxNoteBytes / (1024 * 1024))
                       .arg(kMaxParagraphChars);
    }
    if (const NotesError &lost = m_store.versionError(); lost && m_saveError.isEmpty()) {
        lines << QStringLiteral("记事已保存，但修改前的版本未能保留：") +
                     StoreErrorReason(lost, dataFolder) + QStringLiteral("。");
        details << lost.detail;
    }
    if (!m_backupNotice.isEmpty()) {
        lines << m_backupNotice;
        details << m_backupDetail;
    }
    if (!m_anniversaryNotice.isEmpty()) lines << m_anniversaryNotice;
    if (!m_syncNotice.isEmpty()) lines << m_syncNotice;
    if (lines.isEmpty() && m_holidays && !m_holidays->Notice().isEmpty()) {
        lines << m_holidays->Notice();
        details << m_holidays->Details();
    }
    m_lblStoreNotice->setText(lines.join(QLatin1Char('\n')));
    m_lblStoreNotice->setToolTip(details.join(QLatin1Char('\n')));
    m_lblStoreNotice->setVisible(!lines.isEmpty());
    placeStoreNotice();
}

void TMainFrm::placeStoreNotice()
{
    // Between the tool row and "|  选项", above the week view. The text wraps; more than two
    // lines grow upwards beside the date caption. It never runs under the menu label.
    constexpr int bottom = kRightTop - 2, lowTop = 38, highTop = 4;
    const int right = m_lblSet->x() - 8;
    int left = 470;
    int height = m_lblStoreNotice->heightForWidth(right - left);
    if (height > bottom - lowTop) {
        left = std::max(left, m_lblDateTime->geometry().right() + 8);
        height = std::min(m_lblStoreNotice->heightForWidth(right - left), bottom - highTop);
    }
    height = std::max(height, 14);
    m_lblStoreNotice->setGeometry(left, bottom - height, std::max(right - left, 60), height);
}

QString TMainFrm::storeNotice() const
{
    return m_lblStoreNotice->text();
}
