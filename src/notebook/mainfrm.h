#pragma once

#include "anniversarybook.h"
#include "notebackup.h"
#include "notebox.h"
#include "notestore.h"
#include "wallpaperflow.h"

#include <QCursor>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

struct sqlite3;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class Services;
class TAutoBackup;
class TChnCalendar;
class THolidayFileWatcher;
class TFindPanel;
class TSyncLink;
class QTextEdit;
class TPictureButton;
class TpwsetFrm;
class WebStrip;

// "今天是 2011年6月29日(三)"
QString DateCaption(const QDate &date);

// The notebook window: borderless, dragged by its background and sized from its edges; the
// calendar chnRili, the web strip and the picture choice on the left, the week view pnlRight
// with the six note boxes redt1 ... redt6 on the right, and the options menu.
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

    // Rebuilds WeekList for the date and fills the six boxes; never writes.
    void LoadWeekNotes(double date);
    // Writes all six boxes under the keys of the last load.
    void SaveWeekNotes();

    // Lays out the week view for the current size of pnlRight.
    void ArrangeBoxes();
    void MarkSelectedDay(double d);

    // Window bounds from and to "data\FormSize.ini". SaveFormSize is false (and has shown the
    // error report) when the file cannot be written.
    void LoadFormSize();
    bool SaveFormSize();

    // n = 1 ... 6
    TNoteBox *redt(int n) const { return m_redt.at(n - 1); }
    QWidget *pnlRight() const { return m_pnlRight; }
    QWidget *pnlLeft() const { return m_pnlLeft; }
    TChnCalendar *chnRili() const { return m_chnRili; }
    WebStrip *pnlWeb() const { return m_pnlWeb; }
    QMenu *popSysset() const { return m_popSysset; }
    TWallpaperFlow &wallpaper() { return m_wallpaper; }
    TpwsetFrm *pwsetFrm() const { return m_pwsetFrm; }
    TFindPanel *findPanel() const { return m_findPanel; }
    // Builds the calendar's month again with the marks of days with notes read afresh (after
    // the notes changed other than through the boxes).
    void refreshNoteMarks();
    // The calendar's DateTime.
    double selectedDateTime() const;

    bool notesReady() const { return NotesReady; }
    bool shown() const { return FShown; }
    int styleNo() const { return FStyleNo; }
    QString monthStr() const { return FMonthStr; }
    // Saving is off after a load that failed, until a load succeeds.
    bool loadFailed() const { return FLoadFailed; }
    // The red lines beside the tools: "保存失败：...", "加载失败：..." and the notes refused as
    // too long; empty when all is well. The store's own words are in its tooltip.
    QString storeNotice() const;

    // A note larger than this (bytes of its stored form) is not loaded: its box stays empty
    // and read-only, and its row is never written.
    static constexpr qsizetype kMaxNoteBytes = 5 * 1024 * 1024;
    // Laying out one paragraph costs time that grows with the square of its length, so a
    // note with a longer paragraph (characters) is refused in the same way.
    static constexpr int kMaxParagraphChars = 20000;
    // n = 1 ... 6: the box's note was refused at the last load.
    bool noteRefused(int n) const { return m_refused.at(n - 1); }

    // Puts a backup in place of the notes database (the current one is kept as a backup of its
    // own) and reloads the week.
    TNoteBackup::Result restoreBackup(const QString &backupPath);
    // The daily backup: a check now, then every hour.
    void startAutoBackup();
    TAutoBackup *autoBackup() const { return m_autoBackup; }
    // The sync with the user's server (TSyncLink), started when it is set up; its status goes
    // to the notice line.
    void startSync();
    TSyncLink *sync() const { return m_sync; }
    void setSyncNotice(const QString &notice);
    // n = 1 ... 6: puts a version's RTF into the box as one edit, saved as typing is; the text
    // it replaces is kept as a version.
    void restoreVersion(int n, const QByteArray &content);

public slots:
    // The save trigger of all six boxes: their change and focus-leave events.
    void redt1Exit();
    // The calendar's OnChange.
    void chnRiliChange();

    // Title buttons: each shows one picture of each trio (normal, highlighted, pressed), the
    // one for where the pointer is, so a button never shows two states at once.
    void imgBGMouseMove();
    void img_close_normalMouseMove();
    void img_close_highlightMouseDown();
    void img_close_highlightClick();
    void img_mini_normalMouseMove();
    void img_mini_highlightMouseDown();
    void img_mini_highlightClick();
    void img_max_normalMouseMove();
    void img_max_highlightMouseDown();
    void img_max_highlightClick();

    // Options menu and its items.
    void lblSetClick();
    void N_DataOutClick();
    void N_PrintWeekClick();
    void N_ExportPdfClick();
    void N_ExportAllClick();
    void N_FindClick();
    void N_BgTransparentClick();
    void N_WorkdayMarksClick(bool checked);
    void N7Click();
    void N_BackupClick();
    void N_SyncSetClick();
    void N_SyncNowClick();
    void N_AnniversariesClick();
    // The boxes' menu: the versions of the focused box's day.
    void N_HistoryClick();
    void N_helpClick();
    void N_SubmitClick();
    void N_ExitPrjClick();

    // Hidden month selector and letter buttons.
    void lblMonthClick();
    void edtMonthChange();
    void N_MonthClick(int month);
    void btnLetterClick(int styleNo);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void FormShow();
    void createTitleButtons();
    void createOptionsMenu();
    void createHiddenControls();
    // The tool row above the boxes and the boxes' menu pmDeskTopMonCal.
    void createEditingTools();
    // pnlRight and the title row follow the window's size.
    void followWindowSize();
    void updateStoreNotice();
    void placeStoreNotice();
    // Before the shown week is left: true when nothing typed would be lost. After a failed
    // save it retries once, then asks; 取消 (the default) keeps the window and the text.
    bool confirmLeave();
    // The calendar moved to another week while the last save failed: asked once the
    // calendar's own event is over, so that it can be set back.
    void askBeforeSwitch();
    void showTitleTrios(bool closeHighlight, bool closeDown, bool miniHighlight, bool miniDown);
    // The designed size, centred on the primary screen: the bounds when FormSize.ini is not
    // applied.
    void keepDesignedBounds();
    void applyBounds();
    // The primary screen's area for the window, and bounds moved so that a screen shows them
    // whole.
    QRect primaryArea() const;
    QRect placedGeometry(const QRect &bounds) const;
    void endApplication();
    // The notes database file, empty for a store without one.
    QString databasePath() const;
    // The apply button shows a running apply: busy and deaf to clicks.
    void showApplyRunning(bool running);
    // The find panel, Ctrl+F and F3, and the calendar's marks of days with notes.
    void createFindPanel();
    void placeFindPanel();
    QTextEdit *openFoundDay(const QDate &day);
    bool hasNote(const QDate &day);

    TNoteStore &m_store;
    // The notes database's handle for the pages' reads; null without a database.
    sqlite3 *notesHandle() const;
    Services &m_services;
    TWallpaperFlow m_wallpaper;

    QLabel *m_imgBG = nullptr;
    QWidget *m_shpBG = nullptr;
    QLabel *m_imgLogo = nullptr;
    QLabel *m_lblDateTime = nullptr;
    QLabel *m_lblSet = nullptr;
    QLabel *m_lblStoreNotice = nullptr;
    TPictureButton *m_imgAppToDesk = nullptr;
    QCursor m_applyCursor;
    // close normal/highlight/down, mini normal/highlight/down, max normal/highlight/down
    std::array<QLabel *, 9> m_titlePictures{};
    // Widgets kept at the top right: their design x in the 913-wide client area.
    QList<QPair<QWidget *, int>> m_topRight;

    QWidget *m_pnlLeft = nullptr;
    TChnCalendar *m_chnRili = nullptr;
    WebStrip *m_pnlWeb = nullptr;
    TPictureButton *m_imgAddToDesk = nullptr;

    QWidget *m_pnlRight = nullptr;
    QWidget *m_imgtitleYear1 = nullptr;
    QWidget *m_imgtitleYear2 = nullptr;
    QWidget *m_imgSelColor = nullptr;
    QWidget *m_pnlYearLine0 = nullptr;
    QWidget *m_pnlYearLine1 = nullptr;
    QWidget *m_pnlYearLine2 = nullptr;
    QWidget *m_pnlYearLineREdge = nullptr;
    QWidget *m_pnlButtonline = nullptr;
    std::array<QLabel *, 6> m_lblweek{};
    std::array<TNoteBox *, 6> m_redt{};

    QMenu *m_popSysset = nullptr;
    QLineEdit *m_edtMonth = nullptr;
    QSpinBox *m_udMonth = nullptr;
    QLabel *m_lblMonth = nullptr;
    QMenu *m_ppMonth = nullptr;
    std::array<QPushButton *, 5> m_btnLetters{};

    TpwsetFrm *m_pwsetFrm = nullptr; // owned as a child window
    TFindPanel *m_findPanel = nullptr;
    // The days with notes of one month, read at its build.
    QDate m_marksMonth;
    QList<int> m_markDays;
    // Whether each box's note is blank, as last loaded or saved: a save that changes it
    // changes the calendar's marks.
    std::array<bool, 6> m_blank{};

    // Re-entrancy guard of load and save: false while either runs, and before the first load.
    bool NotesReady = false;
    // Set as the last step of the first show; nothing is saved before.
    bool FShown = false;
    bool FLoadFailed = false;
    bool m_formShowDone = false;
    int FStyleNo = 1;
    int FSavedWidth = 0;
    int FSavedHeight = 0;
    int FSavedLeft = 0;
    int FSavedTop = 0;
    QString FMonthStr;
    NotesError m_loadError;
    NotesError m_saveError;
    THolidayFileWatcher *m_holidays = nullptr; // the user's holiday file and its notice
    QString m_backupNotice;                    // the last automatic backup failed
    QString m_syncNotice;
    TSyncLink *m_sync = nullptr;
    QString m_backupDetail;
    // The kept days: marks and names in the calendar, and the reminders of the running notebook.
    std::unique_ptr<AnniversaryBook> m_anniversaries;
    void anniversariesChanged();
    // The names of the shown week's kept days in its caption band.
    void showWeekAnniversaries();
    QString m_anniversaryNotice;
    TAutoBackup *m_autoBackup = nullptr;
    std::array<bool, 6> m_refused{};
    // Each box's stored form as last taken for a save; reset by every change of the box and
    // by a load.
    struct Captured {
        QByteArray content;
        QString plainText;
    };
    std::array<std::optional<Captured>, 6> m_captured;
    std::array<qsizetype, 6> m_refusedSize{};
    // The calendar's date of the week in the boxes, and the date it moved to while a switch
    // waits for the question.
    double m_shownDate = 0;
    std::optional<double> m_pendingDate;
    // A drag by the background where the platform has no system move (offscreen, some X11
    // window managers): the press point in window coordinates.
    std::optional<QPoint> m_dragOffset;
};
