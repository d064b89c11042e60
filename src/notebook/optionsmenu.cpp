#include "optionsmenu.h"

#include "anniversaryfrm.h"
#include "backupfrm.h"
#include "calendarmarks.h"
#include "editcommands.h"
#include "findpanel.h"
#include "historyfrm.h"
#include "mainfrm.h"
#include "pagesmodule.h"
#include "programfolder.h"
#include "services.h"
#include "synclink.h"
#include "untpwset.h"
#include "weblinks.h"
#include "weekexport.h"

#include <QDesktopServices>

TOptionsMenu::TOptionsMenu(TMainFrm &frm, Services &services)
    : QMenu(&frm), m_frm(frm), m_services(services)
{
    setObjectName(QStringLiteral("popSysset"));
    const auto item = [this](const char *name, const QString &caption, auto slot) {
        QAction *action = addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const auto separator = [this](const char *name) {
        addSeparator()->setObjectName(QLatin1String(name));
    };
    item("N_DataOut", QStringLiteral("内   容   导   出"), &TOptionsMenu::dataOut);
    item("N_Find", QStringLiteral("查找记事"), [this] { m_frm.findPanel()->open(); });
    item("N_PrintWeek", QStringLiteral("打印本周…"), &TOptionsMenu::printWeek);
    item("N_ExportPdf", QStringLiteral("导出 PDF…"), &TOptionsMenu::exportPdf);
    item("N_ExportAll", QStringLiteral("导出全部记事…"), &TOptionsMenu::exportAll);
    item("N_BgTransparent", QStringLiteral("背景透明度调节"),
         &TOptionsMenu::backgroundTransparency);
    item("N_WorkdayMarks", QStringLiteral("显示休班标记"), &TOptionsMenu::workdayMarks)
        ->setCheckable(true);
    separator("N8");
    item("N7", QStringLiteral("登陆密码"), &TOptionsMenu::password);
    item("N_Backup", QStringLiteral("备份与恢复"), &TOptionsMenu::backup);
    item("N_Anniversaries", QStringLiteral("纪念日"), &TOptionsMenu::anniversaries);
    item("N_SyncSet", QStringLiteral("同步设置…"), &TOptionsMenu::syncSettings);
    item("N_SyncNow", QStringLiteral("立即同步"), &TOptionsMenu::syncNow);
    item("N_help", QStringLiteral("帮助说明"),
         [] { QDesktopServices::openUrl(WebLinks::helpUrl()); });
    item("N_Submit", QStringLiteral("意见反馈"),
         [] { QDesktopServices::openUrl(WebLinks::feedbackUrl()); });
    separator("N4");
    item("N_ExitPrj", QStringLiteral("退出程序"), &TOptionsMenu::exitProgram);
}

void TOptionsMenu::dataOut()
{
    WeekExport::N_DataOutClick(m_services, &m_frm, WeekList, m_frm.pnlRight()->boxes(),
                               m_frm.selectedDateTime());
}

void TOptionsMenu::printWeek()
{
    const WeekSession &session = m_frm.session();
    std::array<const QTextDocument *, 6> boxes{};
    // A refused note is not in its box; the print reads it from the database.
    for (int i = 0; i < 6; ++i)
        boxes[i] = session.refused(i) ? nullptr : session.document(i);
    if (PagesModule *pages = this->pages())
        pages->printWeek(m_services, &m_frm, m_frm.notesHandle(),
                         DateOfValueOrEpoch(WeekList[0].Date), boxes);
}

void TOptionsMenu::exportPdf()
{
    m_frm.session().saveIfReady();
    if (PagesModule *pages = this->pages())
        pages->exportPdf(m_services, &m_frm, m_frm.notesHandle(),
                         DateOfValueOrEpoch(m_frm.selectedDateTime()));
}

void TOptionsMenu::exportAll()
{
    m_frm.session().saveIfReady();
    if (PagesModule *pages = this->pages())
        pages->exportAll(m_services, &m_frm, m_frm.notesHandle());
}

PagesModule *TOptionsMenu::pages()
{
    QString error;
    PagesModule *module = pagesModule(&error);
    if (!module) m_services.message(&m_frm, error);
    return module;
}

void TOptionsMenu::backgroundTransparency()
{
    const QColor colour = m_frm.wallpaper().N_BgTransparentClick(&m_frm);
    for (TNoteBox *box : m_frm.pnlRight()->boxes())
        box->setBackgroundColor(colour);
}

void TOptionsMenu::workdayMarks(bool shown)
{
    if (!m_frm.marks().setWorkdayMarks(shown))
        m_services.message(&m_frm, QStringLiteral("无法保存设置文件“WorkdayMarks.ini”。"));
}

void TOptionsMenu::password()
{
    m_frm.passwordWindow().ShowModal();
}

void TOptionsMenu::backup()
{
    // Typing not yet written would otherwise be lost to a restore or missing from a backup.
    m_frm.session().saveIfReady();
    NotesDatabase *db = m_frm.session().database();
    if (!db) return;
    TBackupFrm window(m_services, &m_frm, *db, [this](const TNoteBackup::Info &backup) {
        return m_frm.restoreBackup(backup.path);
    });
    window.ShowModal();
}

void TOptionsMenu::anniversaries()
{
    TAnniversaryFrm window(m_services, &m_frm, m_frm.notesHandle(),
                           DateOfValue(m_frm.selectedDateTime()).value_or(m_services.now().date()),
                           [this] { m_frm.anniversariesChanged(); });
    window.ShowModal();
}

void TOptionsMenu::syncSettings()
{
    m_frm.startSync();
    m_frm.sync()->openSettings();
}

void TOptionsMenu::syncNow()
{
    m_frm.startSync();
    m_frm.sync()->syncNow();
}

void TOptionsMenu::showVersions()
{
    const auto *commands = m_frm.findChild<TEditCommands *>();
    const int slot = m_frm.pnlRight()->slotOf(commands ? commands->targetBox() : nullptr);
    if (slot < 0) return;
    WeekSession &session = m_frm.session();
    session.saveIfReady();
    NotesError error;
    const auto versions = session.versions(slot, &error);
    if (!versions) {
        m_services.message(
            &m_frm, QStringLiteral("无法读取历史版本：") +
                        StoreErrorReason(error, ProgramFolder::path(QStringLiteral("Data"))));
        return;
    }
    const QDate day = QDate::fromString(session.key(slot), QStringLiteral("yyyyMMdd"));
    THistoryFrm window(m_services, &m_frm);
    window.setVersions(day.toString(QStringLiteral("yyyy年M月d日")), *versions,
                       session.editable(slot));
    if (window.ShowModal() != QDialog::Accepted || !window.chosen()) return;
    session.restoreVersion(slot, window.chosen()->content);
}

void TOptionsMenu::exitProgram()
{
    // The notes are saved already, unless the last save failed; the bounds are not written.
    if (m_frm.session().confirmLeave()) m_services.quit();
}
