#include "mainfrm.h"
#include "synclink.h"

#include "autobackup.h"
#include "calendarmarks.h"
#include "chncalendar.h"
#include "editcommands.h"
#include "findpanel.h"
#include "formsize.h"
#include "holidayfile.h"
#include "kqresources.h"
#include "loginlock.h"
#include "notesearch.h"
#include "noticeline.h"
#include "optionsmenu.h"
#include "picturebutton.h"
#include "services.h"
#include "uistyle.h"
#include "untpwset.h"
#include "webstrip.h"
#include "weeklist.h"
#include "windowbounds.h"
#include "windowdrag.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace
{

// Designed client area; pnlRight is anchored to all four sides of it.
constexpr int kDesignWidth = 913, kDesignHeight = 530;
constexpr int kRightLeft = 317, kRightTop = 80;
constexpr int kRightGapX = kDesignWidth - kRightLeft - 594;
constexpr int kRightGapY = kDesignHeight - kRightTop - 445;
constexpr int kMinWidth = 906, kMinHeight = 540;

const QColor kLeftColour(216, 227, 243);

QLabel *makePicture(QWidget *parent, const char *name, QStringView resource)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    const QPixmap pixmap = KqResources::pixmap(resource);
    picture->setPixmap(pixmap);
    picture->resize(pixmap.size());
    return picture;
}

TPictureButton *makeButton(QWidget *parent, const char *name, const char *pictures)
{
    const auto picture = [pictures](const char *state) {
        return QStringLiteral("%1_%2").arg(QLatin1String(pictures), QLatin1String(state));
    };
    auto *button =
        new TPictureButton(picture("normal"), picture("highlight"), picture("down"), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The background picture is one column that varies only downwards: each of its rows is filled
// straight into the window, so that no picture as wide as the window is made at start.
class TBackground : public QWidget
{
public:
    TBackground(QWidget *parent, QStringView resource)
        : QWidget(parent), m_column(KqResources::picture(resource))
    {
        // Not marked opaque, though it is: the window's own paint then still opens each frame,
        // which the work after the first frame waits for.
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_column.isNull()) {
            p.fillRect(rect(), Qt::white);
            return;
        }
        const qreal dpr = devicePixelRatioF();
        const QSize physical = size() * dpr;
        if (m_rows.size() != physical.height()) {
            // Downwards as a smooth stretch of the whole picture would be.
            const QImage column = m_column.height() == physical.height()
                                      ? m_column
                                      : m_column.scaled(1, physical.height(), Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation);
            m_rows.resize(physical.height());
            for (int y = 0; y < physical.height(); ++y)
                m_rows[y] = column.pixel(0, y);
        }
        // In device pixels, one solid fill per run of equal rows; the frame's clip keeps it to
        // what is exposed.
        p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        for (int y = 0; y < physical.height();) {
            int end = y + 1;
            while (end < physical.height() && m_rows[end] == m_rows[y])
                ++end;
            p.fillRect(QRect(0, y, physical.width(), end - y), QColor(m_rows[y]));
            y = end;
        }
    }

private:
    const QImage m_column;
    QList<QRgb> m_rows;
};

// The window's outline: shpBG's pen, drawn over the stretched background picture.
class TOutline : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(kLeftColour);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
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
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_services(services),
      m_wallpaper(services), m_session(store, services),
      m_bounds(std::make_unique<WindowBounds>(*this, services, QSize(kDesignWidth, kDesignHeight))),
      m_drag(std::make_unique<WindowDrag>()), m_anniversaries([this] {
          // The book only reads: the start reads it before the run's identity is written.
          return m_session.database() ? m_session.database()->reader() : nullptr;
      })
{
    KqResources::init();
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("KQ桌面记事"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // A screen smaller than the minimum gets a window that fits; the boxes then scroll.
    setMinimumSize(FormSize::minimumFor(m_bounds->primaryArea(), QSize(kMinWidth, kMinHeight)));
    resize(kDesignWidth, kDesignHeight);

    // The background first: everything else lies above it.
    m_imgBG = new TBackground(this, u"bg_main");
    m_imgBG->setObjectName(QStringLiteral("imgBG"));
    m_imgBG->installEventFilter(this);
    m_outline = new TOutline(this);
    m_outline->setObjectName(QStringLiteral("shpBG"));
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Pictures and texts on the background let its drag through.
    QLabel *logo = makePicture(this, "imgLogo", u"logo");
    logo->setGeometry(55, 11, 210, 56);
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);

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

    m_imgAppToDesk = makeButton(this, "imgAppToDesk", "btn_apply");
    m_imgAppToDesk->setGeometry(825, 49, 84, 29);
    m_topRight.append({m_imgAppToDesk, 825});
    connect(m_imgAppToDesk, &TPictureButton::clicked, this,
            [this] { m_wallpaper.imgAppToDeskClick(m_view, this); });
    connect(&m_wallpaper, &TWallpaperFlow::applyStarted, this, [this] { showApplyRunning(true); });
    connect(&m_wallpaper, &TWallpaperFlow::applyFinished, this,
            [this] { showApplyRunning(false); });

    // The title buttons; the window has no maximise button: a double click on the title row
    // maximises it.
    TPictureButton *close = makeButton(this, "img_close", "btn_close");
    close->move(873, 1);
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &TPictureButton::clicked, this, &TMainFrm::closeClick);
    TPictureButton *minimize = makeButton(this, "img_mini", "btn_mini");
    minimize->move(844, 1);
    minimize->setToolTip(QStringLiteral("最小化"));
    connect(minimize, &TPictureButton::clicked, this, &TMainFrm::minimizeClick);
    m_topRight.append({close, 873});
    m_topRight.append({minimize, 844});

    // Outside pnlRight, so that it never reaches the wallpaper picture of the week panel.
    m_notice = new NoticeLine(this);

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
    m_chnRili->setClock([this] { return m_services.now(); });
    connect(m_chnRili, &TChnCalendar::OnChange, this, &TMainFrm::calendarChanged);

    m_pnlWeb = new WebStrip(m_pnlLeft);
    m_pnlWeb->move(2, 253);

    TPictureButton *addToDesk = makeButton(m_pnlLeft, "imgAddToDesk", "btn_addbg");
    addToDesk->setGeometry(62, 312, 176, 50);
    connect(addToDesk, &TPictureButton::clicked, this,
            [this] { m_wallpaper.imgAddToDeskClick(this); });

    m_view = new WeekView(this);
    m_view->move(kRightLeft, kRightTop);
    m_session.setDialogOwner(this);
    m_session.setDocumentFont(m_view->box(0)->document()->defaultFont());
    connect(m_view, &WeekView::boxLeft, &m_session, &WeekSession::saveIfReady);
    connect(&m_session, &WeekSession::weekLoaded, this, &TMainFrm::showWeek);
    connect(&m_session, &WeekSession::noticeChanged, this,
            [this] { m_notice->setWeekNotice(m_session.notice()); });
    m_marks = new CalendarMarks(
        *m_chnRili, [this](const QList<QDate> &days) { return m_session.noteDays(days); },
        m_anniversaries, this);
    connect(&m_session, &WeekSession::noteMarksChanged, m_marks, &CalendarMarks::notesChanged);
    connect(&m_session, &WeekSession::moved, m_view, &WeekView::markSelectedDay);
    // The question kept the week: back to its day; the same week is not reloaded.
    connect(&m_session, &WeekSession::stayed, m_chnRili, &TChnCalendar::setDateTime);

    m_popSysset = new TOptionsMenu(*this, m_services);
    createEditingTools();
    createFindPanel();
    ResizeGrip::install(this);

    followWindowSize();
}

TMainFrm::~TMainFrm()
{
    // The boxes show the session's documents and go first; focus moves while they go must not
    // start a save.
    m_session.setActive(false);
    delete m_view;
}

void TMainFrm::showWeek()
{
    // Laying out the notes is most of the week's cost: while the window is made they wait for
    // its restored size. Documents of an earlier week are replaced at once, as the session
    // deletes them.
    if (m_creating && m_view->box(0)->document()->parent() != &m_session) return;
    m_view->showWeek(m_session, m_services.now().date());
    // The kept days' names under each caption; the weekend box names Sunday's after Saturday's.
    const QDate shown = DateOfValue(m_session.shownDate()).value_or(QDate());
    const QDate monday = shown.addDays(1 - shown.dayOfWeek());
    for (int n = 0; n < 6; ++n) {
        QStringList names;
        for (int day = n; shown.isValid() && day <= (n == 5 ? 6 : n); ++day)
            names += m_anniversaries.namesOn(monday.addDays(day));
        m_view->setDayNotes(n, names.join(u'、'));
    }
}

void TMainFrm::createEditingTools()
{
    // The tool row (imgFont, btnGou, btnX, imgDate, imgRedColor, btnClearRdt) and the boxes'
    // menu pmDeskTopMonCal; owned by the window.
    auto *commands = new TEditCommands(this, m_view, m_services);
    QMenu *menu = commands->boxMenu();
    menu->addSeparator()->setObjectName(QStringLiteral("N_HistorySeparator"));
    QAction *history = menu->addAction(QStringLiteral("历史版本"));
    history->setObjectName(QStringLiteral("N_History"));
    connect(history, &QAction::triggered, this, [this] { m_popSysset->showVersions(); });
}

bool TMainFrm::FormCreate()
{
    // Start empty: a step below that fails leaves no list or week from before.
    m_wallpaper.FBgPicName.clear();
    m_bounds->reset();
    m_wallpaper.PicBGList.clear();
    WeekList = TWeekList{};
    // Nothing is saved until the first load has filled the boxes and the window has shown.
    m_session.setActive(false);
    m_creating = true;

    // The holiday arrangements and their marks come before the calendar's first month.
    // A fixed file clears its notice and recolours the month without a restart.
    m_holidays = new THolidayFileWatcher(UserHolidayFilePath(), this);
    const auto holidayNotice = [this] {
        m_notice->setHolidayNotice(m_holidays->Notice(), m_holidays->Details());
    };
    connect(m_holidays, &THolidayFileWatcher::Changed, this, [this, holidayNotice] {
        m_chnRili->reloadMonth();
        holidayNotice();
    });
    holidayNotice();
    m_anniversaries.reload();
    m_marks->loadWorkdayMarks();
    m_popSysset->findChild<QAction *>(QStringLiteral("N_WorkdayMarks"))
        ->setChecked(m_chnRili->ShowWorkdayMarks());

    // The week is loaded once, here, whether or not the control's value changes.
    const QDateTime now = m_services.now();
    {
        const QSignalBlocker quiet(m_chnRili);
        m_chnRili->setDateTime(ValueOfDateTime(now));
    }
    m_marks->refresh();
    LoadWeekNotes(selectedDateTime());

    // Before the window is ever shown, so that a refused password shows no notes.
    if (!CheckLoginPassword(this, m_services)) {
        m_creating = false;
        return false;
    }

    const QDate today = now.date();
    m_lblDateTime->setText(DateCaption(today));
    m_lblDateTime->adjustSize();
    placeStoreNotice();
    m_bounds->setMonth(QString::number(today.month()));

    // A damaged settings file is reported and ends the creation here: no picture list,
    // designed bounds.
    QString error;
    if (!m_wallpaper.LoadConfigSetBg(&error) || !m_wallpaper.LoadPicBGList(false, &error)) {
        m_services.message(this, error);
        m_bounds->keepDesigned();
    } else {
        m_bounds->load();
    }
    // The window hears of its size only at its show; the boxes are placed for it now.
    m_creating = false;
    followWindowSize();
    showWeek();
    return true;
}

void TMainFrm::CreateSecondaryWindows()
{
    // DeskBGSetFrm and MixPicFrm only hold state of the wallpaper flow and came with it.
    m_wallpaper.PicSelFrm(this);
    m_wallpaper.InforFrm(this);
    passwordWindow();
    m_wallpaper.SetTransFrm(this);
}

void TMainFrm::FormShow()
{
    // Read at the first show, not at creation: the boxes take their colour once they exist.
    m_wallpaper.LoadTransMode();
    const QColor boxColor = m_wallpaper.BoxColor();
    for (TNoteBox *box : m_view->boxes())
        box->setBackgroundColor(boxColor);

    // Last, so that the show's own work above saves nothing.
    m_session.setActive(true);
}

void TMainFrm::LoadWeekNotes(double date)
{
    m_session.load(date);
    m_view->markSelectedDay(date);
}

void TMainFrm::calendarChanged()
{
    const double d = selectedDateTime();
    const WeekSession::Move move = m_session.moveTo(d);
    if (move == WeekSession::Move::Asking) return;
    // A day begun since the week was shown (the window shown after midnight, a click after
    // it) moves today's caption; the notes stay as they are.
    if (move == WeekSession::Move::SameWeek && m_view->today() != m_services.now().date())
        showWeek();
    m_view->markSelectedDay(d);
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    if (!m_session.confirmLeave()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

int TMainFrm::styleNo() const
{
    return m_bounds->styleNo();
}

QString TMainFrm::monthStr() const
{
    return m_bounds->month();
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
}

void TMainFrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        m_bounds->stateChanged();
        // No sizing band on a maximised window.
        ResizeGrip::placeAll(this);
    }
}

void TMainFrm::followWindowSize()
{
    m_imgBG->setGeometry(rect());
    m_outline->setGeometry(rect());
    const int dx = width() - kDesignWidth;
    for (const auto &[widget, designX] : m_topRight)
        widget->move(designX + dx, widget->y());
    m_view->setGeometry(kRightLeft, kRightTop, width() - kRightLeft - kRightGapX,
                        height() - kRightTop - kRightGapY);
    placeStoreNotice();
    placeFindPanel();
    ResizeGrip::placeAll(this);
}

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Read only in the cases of mouse events: other events are no QMouseEvent.
    const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
    if (watched == m_imgBG) {
        switch (type) {
        case QEvent::MouseButtonDblClick:
            // The title row, as every desktop window's.
            if (mouse()->button() == Qt::LeftButton && mouse()->position().y() < kRightTop)
                toggleMaximized();
            return true;
        case QEvent::MouseButtonPress:
            // A maximised window stays where it is.
            if (!isMaximized()) m_drag->press(this, mouse());
            return true;
        case QEvent::MouseMove:
            m_drag->move(this, mouse());
            return true;
        case QEvent::MouseButtonRelease:
            m_drag->release();
            return true;
        default:
            return false;
        }
    }
    if (watched == m_lblSet && type == QEvent::MouseButtonRelease &&
        mouse()->button() == Qt::LeftButton) {
        lblSetClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainFrm::toggleMaximized()
{
    setWindowState(windowState() ^ Qt::WindowMaximized);
}

void TMainFrm::closeClick()
{
    // A file that cannot be written keeps the program open.
    if (m_session.confirmLeave() && m_bounds->save()) m_services.quit();
}

void TMainFrm::minimizeClick()
{
    // Minimised, not hidden: the task bar button is the way back.
    showMinimized();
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

void TMainFrm::createFindPanel()
{
    m_findPanel = new TFindPanel([this](const QDate &day) { return openFoundDay(day); }, this);
    m_findPanel->setDatabase(m_session.databasePath());
    // Every change is saved as it is typed: a search reads what the boxes show.
    connect(&m_session, &WeekSession::saved, m_findPanel, &TFindPanel::notesChanged);
    m_findPanel->setDayFinder([this](const QStringList &words) {
        return FindAnniversaries(m_anniversaries.entries(), words, m_services.now().date());
    });
    const auto shortcut = [this](const QKeySequence &keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_findPanel->open(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { m_findPanel->findNext(); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_findPanel->findPrevious(); });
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
    // Null when the week did not change: a failed save is being asked about.
    const int slot = m_session.slotOf(day);
    return slot < 0 ? nullptr : m_view->box(slot);
}

void TMainFrm::refreshNoteMarks()
{
    m_marks->notesChanged();
}

QMenu *TMainFrm::popSysset() const
{
    return m_popSysset;
}

TpwsetFrm &TMainFrm::passwordWindow()
{
    if (!m_pwsetFrm) m_pwsetFrm = new TpwsetFrm(m_services, this);
    return *m_pwsetFrm;
}

void TMainFrm::startSync()
{
    if (!m_sync) m_sync = new TSyncLink(*this, m_services, m_session.databasePath());
}

void TMainFrm::startReminders()
{
    if (m_reminders) return;
    m_reminders = new AnniversaryReminderClock([this] { return notesHandle(); }, this);
    connect(m_reminders, &AnniversaryReminderClock::notice, this, [this](const QStringList &texts) {
        m_notice->setAnniversaryNotice(texts.join(QStringLiteral("；")));
    });
    m_reminders->start();
}

void TMainFrm::setSyncNotice(const QString &notice)
{
    m_notice->setSyncNotice(notice);
}

sqlite3 *TMainFrm::notesHandle() const
{
    return m_session.database() ? m_session.database()->handle() : nullptr;
}

TNoteBackup::Result TMainFrm::restoreBackup(const QString &backupPath)
{
    const TNoteBackup::Result result = m_session.restoreBackup(backupPath);
    anniversariesChanged();
    return result;
}

void TMainFrm::anniversariesChanged()
{
    m_anniversaries.reload();
    m_marks->anniversariesChanged();
    showWeek();
}

void TMainFrm::startAutoBackup()
{
    if (!m_autoBackup) {
        if (!m_session.database()) return;
        m_autoBackup = new TAutoBackup(m_services, *m_session.database(), this);
        connect(m_autoBackup, &TAutoBackup::finished, this,
                [this](const TNoteBackup::Result &result) {
                    m_notice->backupFinished(result.ok, result.error, m_session.databasePath());
                });
        m_autoBackup->startTimer();
    }
    m_autoBackup->check();
}

void TMainFrm::placeStoreNotice()
{
    // Between the tool row and "|  选项", above the week view; more than two lines grow
    // upwards beside the date caption. It never runs under the menu label.
    m_notice->place(470, m_lblDateTime->geometry().right() + 8, m_lblSet->x() - 8, kRightTop - 2,
                    38, 4);
}

QString TMainFrm::storeNotice() const
{
    return m_notice->fullText();
}
