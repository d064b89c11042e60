#include "notebookapp.h"

#include "backgroundcheck.h"
#include "backupfrm.h"
#include "findpanel.h"
#include "firstframe.h"
#include "fontsubstitutions.h"
#include "indexbuilder.h"
#include "instancelock.h"
#include "kqresources.h"
#include "mainfrm.h"
#include "notebackup.h"
#include "notesdatabase.h"
#include "notestore.h"
#include "programfolder.h"
#include "startprobe.h"
#include "systemservices.h"
#include "walcheck.h"
#include "webstrip.h"
#include "weeksession.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <sqlite3.h>

namespace
{
// The background check starts this long after the windows: their first paint comes first.
constexpr int kBackgroundCheckDelayMs = 1000;
// The index builder too, a little earlier: its work shows in the find panel.
constexpr int kIndexBuilderDelayMs = 500;
} // namespace

TNotebookApp::TNotebookApp()
    : m_ownServices(std::make_unique<SystemServices>()), m_services(*m_ownServices)
{
}

TNotebookApp::TNotebookApp(Services &services) : m_services(services) {}

TNotebookApp::~TNotebookApp() = default;

void TNotebookApp::initApplication()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("KQ周记事本"));
    // The installed desktop entry's id: the task bar (Wayland app id, X11 WM_CLASS) finds the
    // entry and its icon by it.
    QCoreApplication::setApplicationName(QStringLiteral(KQ_APP_ID));
    QGuiApplication::setDesktopFileName(QStringLiteral(KQ_APP_ID));
    KqResources::init();
    installFontSubstitutions();
    // The calendar names weekdays and months after the user's locale; in a session that is not
    // Chinese those names would stand in English among the Chinese texts, elided in the header.
    if (QLocale::system().language() != QLocale::Chinese)
        QLocale::setDefault(
            QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    // The windows speak Simplified Chinese whatever the session's locale, so Qt's own texts
    // (buttons and captions of the file, colour and font dialogs) do too.
    static QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
}

QString TNotebookApp::lockFilePath()
{
    return ProgramFolder::path(QStringLiteral("Data/kqnotebook.lock"));
}

QString TNotebookApp::databasePath()
{
    return ProgramFolder::path(QStringLiteral("Data/UserData.db"));
}

TNotebookApp::Outcome TNotebookApp::start()
{
    // An installed program's first start makes the user's own folder; it comes before the
    // lock, which lives in it.
    if (QString why; !ProgramFolder::prepareRoot(&why)) {
        qWarning("kqnotebook: %s", qPrintable(why));
        m_services.message(nullptr, QStringLiteral("配置文件加载失败，请重试！"));
        return Outcome::DatabaseFailed;
    }
    // Two instances on one data folder would overwrite each other's notes. The lock is
    // taken before the database is touched. A lock that cannot be made at all (no Data
    // folder) is left to the database check.
    m_lock = std::make_unique<TInstanceLock>(lockFilePath());
    const TInstanceLock::Result locked = m_lock->tryLock();
    if (locked == TInstanceLock::Result::HeldByAnother) {
        m_lock.reset();
        m_services.message(nullptr, QStringLiteral("程序已在运行。"));
        return Outcome::AlreadyRunning;
    }
    // The lock is removed at every clean exit, after the database was closed: found at start, it
    // was left by a run that was killed or crashed, and the file is read whole before the window.
    if (locked == TInstanceLock::Result::Taken) m_checkAtStart = m_lock->leftByAnEndedRun();
    // No lock, or the file of an ended run: a folder that cannot be written is told of now.
    if (m_checkAtStart)
        if (const QString notice = ProgramFolder::unwritableNotice(); !notice.isEmpty())
            m_services.message(nullptr, notice);

    // A log left by a killed run is replayed when the database opens: never into a file it
    // was not written for.
    QString walError;
    const QString orphan = WalCheck::setAsideForeignLog(databasePath(), &walError);
    if (!walError.isEmpty()) {
        m_services.message(nullptr,
                           QStringLiteral("记事数据库旁留有一个不属于它的日志文件，无法移开，"
                                          "为免并入记事，程序不打开数据库：%1")
                               .arg(walError));
        return Outcome::DatabaseFailed;
    }
    if (!orphan.isEmpty())
        m_services.message(nullptr,
                           QStringLiteral("记事数据库旁留有一个不属于它的日志文件，已改名为"
                                          "“%1”留在数据文件夹中，没有并入记事。")
                               .arg(orphan));

    StartProbe::mark("lock and log check");
    // The data module first: without the notes database there is nothing to show.
    if (!openNotes()) return Outcome::DatabaseFailed;
    StartProbe::mark("database");
    // The week's notes are read and parsed on a worker while the windows are made.
    m_prefetch = std::make_unique<WeekPrefetch>(databasePath(), ValueOfDateTime(m_services.now()),
                                                WeekSession::defaultFont());
    const Outcome outcome = createWindows();
    if (outcome == Outcome::Running && !m_checkAtStart) startBackgroundCheck();
    return outcome;
}

TNotebookApp::Outcome TNotebookApp::createWindows()
{
    m_store = std::make_unique<TNoteStore>(*m_notes);
    // Versions and backups are dated by the same clock as the windows.
    m_store->setClock([&services = m_services] { return services.now(); });

    // The windows, in their order; MainFrm first, so it is the main window.
    m_mainFrm = std::make_unique<TMainFrm>(*m_store, m_services);
    m_mainFrm->session().setPrefetch(std::move(m_prefetch));
    StartProbe::mark("main window made");
    // A refused or cancelled password prompt: the window was never shown and never will be.
    if (!m_mainFrm->FormCreate()) {
        m_mainFrm.reset();
        return Outcome::Refused;
    }
    StartProbe::mark("week loaded");
    // After the first frame: the run's identity, whose syncs would wait for the disk the start
    // reads from; the other windows, which their menus would make on first use anyway; the
    // day's copy and the thinning of versions, which read and write the whole file and would
    // compete for the disk with the start; the web strip's page (it keeps its blank page when
    // it cannot start; nothing is reported); then the writers, after the identity.
    FirstFrame::then(m_mainFrm.get(),
                     [frm = m_mainFrm.get(), lock = m_lock.get(), notes = m_notes.get()] {
                         StartProbe::mark("after the first frame");
                         notes->writeIdentityBeside();
                         // The window system reads every size of the icon as soon as a window has
                         // it; desktops find the program's icon by its desktop entry meanwhile.
                         QGuiApplication::setWindowIcon(KqResources::appIcon());
                         if (lock) lock->keepThroughPowerCut();
                         frm->CreateSecondaryWindows();
                         frm->startAutoBackup();
                         frm->pnlWeb()->start();
                         notes->settle();
                         frm->startReminders();
                         frm->startSync();
                     });
    startIndexBuilder();
    return Outcome::Running;
}

bool TNotebookApp::openNotes()
{
    const QString path = databasePath();
    m_notes = std::make_unique<NotesDatabase>();
    bool restored = false;
    for (;;) {
        const NotesError error = m_notes->open(
            path, NotesDatabase::Mode::ReadWrite,
            NotesDatabase::IdentityLater |
                (m_checkAtStart ? NotesDatabase::QuickCheck : NotesDatabase::NoOptions));
        if (!error) return true;
        qWarning("kqnotebook: %s", qPrintable(error.detail));
        const QString file = QDir::toNativeSeparators(path);
        switch (error.primary()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: {
            // Another program holds the notes: they are intact, and waiting is the remedy.
            const int chosen = m_services.ask(
                nullptr, QStringLiteral("busyQuestion"),
                QStringLiteral("记事数据库正被另一个程序使用：%1\n请关闭那个程序后重试。")
                    .arg(file),
                {{QStringLiteral("重试"), QMessageBox::AcceptRole},
                 {QStringLiteral("退出"), QMessageBox::RejectRole}},
                0, 1);
            if (chosen == 0) continue;
            return false;
        }
        case NotesError::NoAccess:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            m_services.message(nullptr,
                               QStringLiteral("没有读写记事数据库的权限：%1\n请检查这个文件及其"
                                              "文件夹的权限。")
                                   .arg(file));
            return false;
        case NotesError::NewerSchema:
            m_services.message(nullptr, QStringLiteral("记事数据库来自较新版本的程序，这个版本"
                                                       "不能打开它，以免损坏记事：%1")
                                            .arg(file));
            return false;
        default:
            // Damage is told by offerRecovery(), whatever the answer.
            if (error.isDamage() && !restored) {
                if ((restored = offerRecovery())) continue;
                return false;
            }
            m_services.message(nullptr, QStringLiteral("配置文件加载失败，请重试！"));
            return false;
        }
    }
}

void TNotebookApp::startBackgroundCheck()
{
    m_check = std::make_unique<TBackgroundCheck>();
    QObject::connect(m_check.get(), &TBackgroundCheck::damageFound, m_check.get(),
                     [this](const NotesError &error) { offerRecoveryWhileRunning(error); });
    // After the window's first paint: the check never competes with the start.
    // After the run's identity too: the checkpoint that writes it would wait for the check's
    // reads.
    QTimer::singleShot(kBackgroundCheckDelayMs, m_check.get(),
                       [check = m_check.get(), notes = m_notes.get(), path = databasePath()] {
                           notes->settle();
                           check->start(path);
                       });
}

void TNotebookApp::startIndexBuilder()
{
    m_indexer = std::make_unique<TIndexBuilder>();
    m_store->setNewWeekListener(
        [indexer = m_indexer.get()](const QStringList &keys) { indexer->setBusyKeys(keys); });
    TFindPanel *panel = m_mainFrm->findPanel();
    // The worker is stopped before the panel goes (m_indexer is released first).
    auto listener = [panel, shown = -2](const TIndexBuilder::Progress &progress) mutable {
        const int percent = progress.done ? -1 : progress.percent();
        if (!panel || percent == shown) return;
        shown = percent;
        QMetaObject::invokeMethod(
            panel, [panel, percent] { panel->setIndexProgress(percent); }, Qt::QueuedConnection);
    };
    // The builder writes through a connection of its own: after the run's identity.
    QTimer::singleShot(kIndexBuilderDelayMs, m_mainFrm.get(),
                       [indexer = m_indexer.get(), notes = m_notes.get(), listener] {
                           notes->settle();
                           indexer->start(databasePath(), listener);
                       });
    QObject::connect(
        &m_mainFrm->session(), &WeekSession::restored, m_mainFrm.get(),
        [indexer = m_indexer.get(), listener] { indexer->start(databasePath(), listener); });
}

void TNotebookApp::offerRecoveryWhileRunning(const NotesError &error)
{
    qWarning("kqnotebook: background check: %s", qPrintable(error.detail));
    // A dialog of the window's own is open: the offer waits until it is closed.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(2000, m_check.get(),
                           [this, error] { offerRecoveryWhileRunning(error); });
        return;
    }
    const QString path = databasePath();
    // Nothing to restore from: offerRecovery() only says so, and the notebook goes on.
    if (!TNoteBackup::newestUsable(TNoteBackup::folderOf(path))) {
        offerRecovery(m_mainFrm.get());
        return;
    }
    const bool visible = m_mainFrm && m_mainFrm->isVisible();
    // offerRecovery() moves the file aside: the windows let go of it first. What is typed goes
    // into the damaged file, and the salvage brings it over.
    if (m_mainFrm) m_mainFrm->SaveWeekNotes();
    m_indexer.reset();
    m_mainFrm.reset();
    m_store.reset();
    offerRecovery();
    // Restored, or refused: the windows again on the file now in place (the next start's check
    // makes a refused offer again).
    if (!m_notes->isOpen() && m_notes->open(path, NotesDatabase::Mode::ReadWrite)) {
        m_services.message(nullptr, QStringLiteral("配置文件加载失败，请重试！"));
        m_services.quit();
        return;
    }
    if (createWindows() != Outcome::Running) {
        m_services.quit();
        return;
    }
    if (visible) m_mainFrm->show();
}

bool TNotebookApp::offerRecovery(QWidget *owner)
{
    const QString path = databasePath();
    // A missing file is not damage: the program never makes the database, and a backup put in
    // its place could hide a wrong data folder.
    if (!QFileInfo::exists(path)) return false;
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(TNoteBackup::folderOf(path));
    if (!TNoteBackup::newestUsable(TNoteBackup::folderOf(path))) {
        m_services.message(owner, QStringLiteral("笔记数据库已损坏，也没有可以恢复的备份，程序"
                                                 "没有改动它：%1\n备份文件夹：%2")
                                      .arg(file, folder));
        return false;
    }
    // The damaged file is moved aside, never under a connection of its own.
    if (m_notes)
        m_notes->close();
    else
        m_notes = std::make_unique<NotesDatabase>();
    QString time, damaged;
    int salvaged = -1;
    TBackupFrm window(m_services, owner, path, [&](const TNoteBackup::Info &backup) {
        const TNoteBackup::Result restored =
            TNoteBackup::restoreDamaged(path, backup.path, m_services.now());
        if (!restored.ok) {
            qWarning("kqnotebook: restore failed: %s", qPrintable(restored.error.detail));
            return restored;
        }
        time = backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        damaged = QDir::toNativeSeparators(restored.safetyCopy);
        // What the damaged file still holds of the days after the backup.
        if (!m_notes->open(path, NotesDatabase::Mode::ReadWrite))
            salvaged = TNoteBackup::salvage(restored.safetyCopy, *m_notes, backup.time);
        return restored;
    });
    if (window.ShowModal() != QDialog::Accepted) {
        m_services.message(owner, QStringLiteral("笔记数据库已损坏，程序没有打开它：%1\n"
                                                 "备份保存在：%2")
                                      .arg(file, folder));
        return false;
    }
    m_services.message(
        owner, salvaged > 0 ? QStringLiteral("已从 %1 的备份恢复，并从损坏的文件中找回了 %2 天的"
                                             "记事。\n损坏的文件保存在：%3")
                                  .arg(time)
                                  .arg(salvaged)
                                  .arg(damaged)
                            : QStringLiteral("已从 %1 的备份恢复；损坏的文件中没有找回更新的"
                                             "记事。\n损坏的文件保存在：%2")
                                  .arg(time, damaged));
    return true;
}
