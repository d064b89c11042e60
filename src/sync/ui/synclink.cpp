#include "synclink.h"

#include "chncalendar.h"
#include "firstframe.h"
#include "mainfrm.h"
#include "networkmodule.h"
#include "notebackup.h"
#include "notebox.h"
#include "notestore.h"
#include "services.h"
#include "syncsettings.h"
#include "weeklist.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

namespace
{
// A box typed in within this time counts as being typed in.
constexpr int kTypingSeconds = 60;
constexpr int kReloadRetryMs = 2000;
} // namespace

TSyncLink::TSyncLink(TMainFrm &frm, Services &services, const QString &databasePath)
    : QObject(&frm), m_frm(frm), m_services(services), m_databasePath(databasePath)
{
    for (int n = 1; n <= 6; ++n) {
        TNoteBox *box = frm.redt(n);
        connect(box, &QTextEdit::textChanged, this, [this, box, n] {
            // Loading a week changes the text too; only typing has the focus.
            if (!box->hasFocus() || !m_runner) return;
            m_typed[n - 1] = QDateTime::currentDateTimeUtc();
            m_runner->typed();
        });
    }
    connect(frm.chnRili(), &TChnCalendar::OnChange, this, [this] {
        if (m_runner) m_runner->weekChanged();
    });
    // A notebook that does not sync loads nothing of it; one that does, after the window is up.
    if (SyncSettings::load(databasePath).enabled) FirstFrame::then(&frm, [this] { runner(); });
}

TSyncLink::~TSyncLink() = default;

SyncRunner *TSyncLink::runner()
{
    if (m_runner) return m_runner.get();
    QString error;
    NetworkModule *module = networkModule(&error);
    if (!module) {
        m_services.message(&m_frm, error);
        return nullptr;
    }
    m_runner = module->createSyncRunner(m_databasePath);
    m_runner->setBusyKeys([this] {
        QSet<QString> busy;
        const QDateTime recent = QDateTime::currentDateTimeUtc().addSecs(-kTypingSeconds);
        for (int n = 1; n <= 6; ++n)
            if (m_frm.redt(n)->hasFocus() || (m_typed[n - 1].isValid() && m_typed[n - 1] > recent))
                busy.insert(WeekList[n - 1].DateKey);
        return busy;
    });
    m_runner->setConfirm([this](const QString &question) {
        return m_services.ask(&m_frm, QStringLiteral("SyncGuardQuestion"), question,
                              {{QStringLiteral("清空"), QMessageBox::DestructiveRole},
                               {QStringLiteral("保留并重新上传"), QMessageBox::RejectRole}},
                              1, 1) == 0;
    });
    m_runner->setPasswordPrompt([this](const QString &why) -> std::optional<QString> {
        QInputDialog ask(&m_frm);
        ask.setObjectName(QStringLiteral("SyncPasswordPrompt"));
        ask.setWindowTitle(QStringLiteral("同步密码"));
        ask.setLabelText(why + QStringLiteral("。请输入同步服务器的密码："));
        ask.setTextEchoMode(QLineEdit::Password);
        ask.setOkButtonText(QStringLiteral("确定"));
        ask.setCancelButtonText(QStringLiteral("取消"));
        if (m_services.runModal(ask) != QDialog::Accepted) return std::nullopt;
        return ask.textValue();
    });
    m_runner->setBackup([](const QString &path) -> std::optional<QString> {
        const TNoteBackup::Result made =
            TNoteBackup::make(path, QDateTime::currentDateTime(), TNoteBackup::Kind::BeforeSync);
        if (made.ok) return std::nullopt;
        return StoreErrorReason(made.error, QFileInfo(path).absolutePath());
    });
    m_runner->onStatus([this](const QString &status) { m_frm.setSyncNotice(status); });
    m_runner->onNotesChanged([this](const QStringList &keys) { notesChanged(keys); });
    m_runner->reload();
    return m_runner.get();
}

void TSyncLink::openSettings()
{
    QString error;
    NetworkModule *module = networkModule(&error);
    if (!module) {
        m_services.message(&m_frm, error);
        return;
    }
    std::optional<QString> unkept;
    if (!module->runSyncSettings(m_databasePath, m_services, &m_frm, &unkept)) return;
    SyncRunner *sync = runner();
    if (!sync) return;
    if (unkept) sync->rememberPassword(*unkept);
    sync->reload();
}

void TSyncLink::syncNow()
{
    SyncRunner *sync = runner();
    if (!sync) return;
    if (!sync->enabled())
        openSettings();
    else
        sync->syncNow();
}

void TSyncLink::notesChanged(const QStringList &keys)
{
    m_frm.refreshNoteMarks();
    for (int n = 0; n < 6; ++n)
        if (keys.contains(WeekList[n].DateKey)) m_reloadPending = true;
    reloadWhenIdle();
}

void TSyncLink::reloadWhenIdle()
{
    if (!m_reloadPending) return;
    // Reloading puts every box's cursor back at the start: not under the user's hands.
    for (int n = 1; n <= 6; ++n)
        if (m_frm.redt(n)->hasFocus()) {
            QTimer::singleShot(kReloadRetryMs, this, &TSyncLink::reloadWhenIdle);
            return;
        }
    m_reloadPending = false;
    m_frm.LoadWeekNotes(m_frm.selectedDateTime());
}
