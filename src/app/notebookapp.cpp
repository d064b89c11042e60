#include "notebookapp.h"

#include "dm.h"
#include "fontsubstitutions.h"
#include "kqresources.h"
#include "mainfrm.h"
#include "notebackup.h"
#include "notestore.h"
#include "programfolder.h"
#include "systemservices.h"
#include "walcheck.h"

#include <QDir>
#include <QFileInfo>

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QTranslator>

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
    QGuiApplication::setWindowIcon(KqResources::appIcon());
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
    return ProgramFolder::path(QStringLiteral("Data\\kqnotebook.lock"));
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
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Age alone never makes the lock of a running instance stale; a dead owner does.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // A lock that cannot be taken in a folder that cannot be written tells nothing about
        // another instance: even a stale one cannot be removed there.
        if (const QString notice = ProgramFolder::unwritableNotice(); !notice.isEmpty()) {
            m_services.message(nullptr, notice);
        } else if (m_lock->error() == QLockFile::LockFailedError) {
            m_lock.reset();
            m_services.message(nullptr, QStringLiteral("程序已在运行。"));
            return Outcome::AlreadyRunning;
        }
    }

    // A log left by a killed run is replayed when the database opens: never into a file it
    // was not written for.
    QString walError;
    const QString orphan = WalCheck::setAsideForeignLog(TDM::databasePath(), &walError);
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

    // The data module first: without the notes database there is nothing to show.
    m_dm = std::make_unique<TDM>(m_services);
    if (!m_dm->tryOpen() && !restoreDamagedDatabase()) {
        m_services.message(nullptr, QStringLiteral("配置文件加载失败，请重试！"));
        return Outcome::DatabaseFailed;
    }
    m_store = std::make_unique<TNoteStore>(m_dm->connectionName());
    // Versions and backups are dated by the same clock as the windows.
    m_store->setClock([&services = m_services] { return services.now(); });

    // The windows, in their order; MainFrm first, so it is the main window.
    m_mainFrm = std::make_unique<TMainFrm>(*m_store, m_services);
    // A refused or cancelled password prompt: the window was never shown and never will be.
    if (!m_mainFrm->FormCreate()) {
        m_mainFrm.reset();
        return Outcome::Refused;
    }
    m_mainFrm->CreateSecondaryWindows();
    TDM *dm = m_dm.get();
    m_mainFrm->setDatabaseAccess(
        {TDM::databasePath(), [dm] { dm->close(); }, [dm] { return dm->OpenDatabase(); }});
    m_mainFrm->startAutoBackup();
    return Outcome::Running;
}

bool TNotebookApp::restoreDamagedDatabase()
{
    const QString path = TDM::databasePath();
    // A missing file is not damage: the program never makes the database, and a backup put in
    // its place could hide a wrong data folder.
    if (!QFileInfo::exists(path)) return false;
    const std::optional<TNoteBackup::Info> backup =
        TNoteBackup::newestUsable(TNoteBackup::folderOf(path));
    if (!backup) return false;
    const int chosen = m_services.ask(
        nullptr, QStringLiteral("damagedQuestion"),
        QStringLiteral("笔记数据库已损坏。是否从 %1 的备份恢复？")
            .arg(backup->time.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
        {{QStringLiteral("是"), QMessageBox::YesRole}, {QStringLiteral("否"), QMessageBox::NoRole}},
        0, 1);
    if (chosen != 0) return false;
    const TNoteBackup::Result restored =
        TNoteBackup::restoreDamaged(path, backup->path, m_services.now());
    if (!restored.ok) {
        qWarning("kqnotebook: restore failed: %s", qPrintable(restored.error));
        return false;
    }
    return m_dm->tryOpen();
}
