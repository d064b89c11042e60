#pragma once

#include "anniversarybook.h"
#include "notebackup.h"
#include "notebox.h"
#include "notestore.h"
#include "wallpaperflow.h"
#include "weeksession.h"
#include "weekview.h"

#include <QCursor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CalendarMarks;
class QLabel;
class QMenu;
class NoticeLine;
class QTextEdit;
class Services;
class TAutoBackup;
class TChnCalendar;
class THolidayFileWatcher;
class TFindPanel;
class TSyncLink;
struct sqlite3;
class TOptionsMenu;
class TPictureButton;
class TpwsetFrm;
class WebStrip;
class WindowBounds;
class WindowDrag;

// "今天是 2011年6月29日(三)"
QString DateCaption(const QDate &date);

// The notebook window: borderless, dragged by its background, sized from its edges and
// maximised by a double click on its title row. It composes the calendar chnRili, the web strip
// and the picture choice on the left, the tool row, the find panel, and the week: the session
// that loads and saves it and the view pnlRight that shows it.
class TMainFrm : public QWidget
{
    Q_OBJECT
public:
    // The store and the services must outlive the window.
    TMainFrm(TNoteStore &store, Services &services, QWidget *parent = nullptr);
    ~TMainFrm() override;

    // The creation steps. False when the program must end (the start-up password was refused).
    bool FormCreate();
    // The secondary windows, after this one and in their order; they live as long as it does.
    void CreateSecondaryWindows();

    // Loads the week of the date into the boxes; never writes.
    void LoadWeekNotes(double date);
    // Writes all six boxes under the keys of the last load.
    void SaveWeekNotes() { m_session.save(); }

    // Lays out the week view for the current size of pnlRight.
    void ArrangeBoxes() { m_view->arrange(); }
    void MarkSelectedDay(double d) { m_view->markSelectedDay(d); }

    // n = 1 ... 6
    TNoteBox *redt(int n) const { return m_view->box(n - 1); }
    WeekView *pnlRight() const { return m_view; }
    WeekSession &session() { return m_session; }
    QWidget *pnlLeft() const { return m_pnlLeft; }
    TChnCalendar *chnRili() const { return m_chnRili; }
    WebStrip *pnlWeb() const { return m_pnlWeb; }
    QMenu *popSysset() const;
    TWallpaperFlow &wallpaper() { return m_wallpaper; }
    TpwsetFrm *pwsetFrm() const { return m_pwsetFrm; }
    // The password window, made at the first need when the secondary windows are not there.
    TpwsetFrm &passwordWindow();
    TFindPanel *findPanel() const { return m_findPanel; }
    CalendarMarks &marks() const { return *m_marks; }
    // The calendar's marks of days with notes read afresh (after the notes changed other than
    // through the boxes).
    void refreshNoteMarks();
    // The kept days were changed: read again for the calendar and the week's captions.
    void anniversariesChanged();
    // The calendar's DateTime.
    double selectedDateTime() const;
    // The notes database's handle for the pages' and the kept days' reads and writes; null
    // without one.
    sqlite3 *notesHandle() const;

    bool notesReady() const { return m_session.ready(); }
    bool shown() const { return m_session.active(); }
    // The letter style and the month of the settings file, kept for it.
    int styleNo() const;
    QString monthStr() const;
    // Saving is off after a load that failed, until a load succeeds.
    bool loadFailed() const { return m_session.loadFailed(); }
    // The red lines beside the tools: "保存失败：...", "加载失败：..." and the notes refused as
    // too long; empty when all is well. The store's own words are in its tooltip.
    QString storeNotice() const;

    static constexpr qsizetype kMaxNoteBytes = WeekSession::kMaxNoteBytes;
    static constexpr int kMaxParagraphChars = WeekSession::kMaxParagraphChars;
    // n = 1 ... 6: the box's note was refused at the last load.
    bool noteRefused(int n) const { return m_session.refused(n - 1); }

    // Puts a backup in place of the notes database (the current one is kept as a backup of its
    // own) and reloads the week.
    TNoteBackup::Result restoreBackup(const QString &backupPath);
    // The daily backup: a check now, then every hour.
    void startAutoBackup();
    TAutoBackup *autoBackup() const { return m_autoBackup; }
    // The sync with the user's server (TSyncLink), started when it is set up; its status goes
    // to the notice line.
    void startSync();
    // The kept days' reminders: a check now (it writes what it showed), then at each new day.
    void startReminders();
    TSyncLink *sync() const { return m_sync; }
    void setSyncNotice(const QString &notice);
    // Maximised, or back to the bounds it had before.
    void toggleMaximized();

public slots:
    // The calendar moved to a date.
    void calendarChanged();
    // Title buttons.
    void closeClick();
    void minimizeClick();

    // Opens the options menu under its label.
    void lblSetClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // The tool row above the boxes and the boxes' menu.
    void createEditingTools();
    // pnlRight and the title row follow the window's size.
    void followWindowSize();
    void placeStoreNotice();
    // The apply button shows a running apply: busy and deaf to clicks.
    void showApplyRunning(bool running);
    // The find panel, Ctrl+F and F3, and the calendar's marks of days with notes.
    void createFindPanel();
    void placeFindPanel();
    QTextEdit *openFoundDay(const QDate &day);
    void showWeek();

    Services &m_services;
    TWallpaperFlow m_wallpaper;
    WeekSession m_session;

    QWidget *m_imgBG = nullptr;
    QWidget *m_outline = nullptr;
    QLabel *m_lblDateTime = nullptr;
    QLabel *m_lblSet = nullptr;
    NoticeLine *m_notice = nullptr;
    TPictureButton *m_imgAppToDesk = nullptr;
    QCursor m_applyCursor;
    // Widgets kept at the top right: their design x in the 913-wide client area.
    QList<QPair<QWidget *, int>> m_topRight;

    QWidget *m_pnlLeft = nullptr;
    TChnCalendar *m_chnRili = nullptr;
    WebStrip *m_pnlWeb = nullptr;
    WeekView *m_view = nullptr;
    TOptionsMenu *m_popSysset = nullptr;

    TpwsetFrm *m_pwsetFrm = nullptr; // owned as a child window
    TFindPanel *m_findPanel = nullptr;

    bool m_formShowDone = false;
    // FormCreate runs: the boxes take the week once the window's bounds are restored.
    bool m_creating = false;
    // The window's place and the settings file's values.
    std::unique_ptr<WindowBounds> m_bounds;
    TSyncLink *m_sync = nullptr;
    TAutoBackup *m_autoBackup = nullptr;
    THolidayFileWatcher *m_holidays = nullptr; // the user's holiday file and its notice
    std::unique_ptr<WindowDrag> m_drag;
    // The kept days: marks and names in the calendar and the week, reminders while running.
    AnniversaryBook m_anniversaries;
    AnniversaryReminderClock *m_reminders = nullptr;
    CalendarMarks *m_marks = nullptr;
};
