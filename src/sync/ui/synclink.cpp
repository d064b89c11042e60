#include "synclink.h"

#include "chncalendar.h"
#include "mainfrm.h"
#include "notebackup.h"
#include "notebox.h"
#include "notestore.h"
#include "services.h"
#include "synccontroller.h"
#include "syncdialog.h"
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
    : QObject(&frm), m_frm(frm), m_services(services), m_databasePath(databasePath),
      m_controller(new SyncController(databasePath, this))
{
    for (int n = 1; n <= 6; ++n) {
        TNoteBox *box = frm.redt(n);
        connect(box, &QTextEdit::textChanged, this, [this, box, n] {
            // Loading a week changes the text too; only typing has the focus.
            if (!box->hasFocus()) return;
            m_typed[n - 1] = QDateTime::currentDateTimeUtc();
            m_controller->typed();
        });
    }
    connect(frm.chnRili(), &TChnCalendar::OnChange, m_controller, &SyncController::weekChanged);
    m_controller->setBusyKeys([this] {
        QSet<QString> busy;
        const QDateTime recent = QDateTime::currentDateTimeUtc().addSecs(-kTypingSeconds);
        for (int n = 1; n <= 6; ++n)
            if (m_frm.redt(n)->hasFocus() || (m_typed[n - 1].isValid() && m_typed[n - 1] > recent))
                busy.insert(WeekList[n - 1].DateKey);
        return busy;
    });
    m_controller->setConfirm([this](const QString &question) {
        return m_services.ask(&m_frm, QStringLiteral("SyncGuardQuestion"), question,
                              {{QStringLiteral("清空"), QMessageBox::DestructiveRole},
                               {QStringLiteral("保留并重新上传"), QMessageBox::RejectRole}},
                              1, 1) == 0;
    });
    m_controller->setPasswordPrompt([this](const QString &why) -> std::optional<QString> {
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
    m_controller->setBackup([](const QString &path) -> std::optional<QString> {
        const TNoteBackup::Result made =
            TNoteBackup::make(path, QDateTime::currentDateTime(), TNoteBackup::Kind::BeforeSync);
        if (made.ok) return std::nullopt;
        return StoreErrorReason(made.error, QFileInfo(path).absolutePath());
    });
    connect(m_controller, &SyncController::statusChanged, this,
            [this](const QString &status) { m_frm.setSyncNotice(status); });
    connect(m_controller, &SyncController::notesChanged, this, &TSyncLink::notesChanged);
    m_controller->reload();
}

void TSyncLink::openSettings()
{
    TSyncDialog dialog(m_databasePath, m_services, &m_frm);
    if (m_services.runModal(dialog) != QDialog::Accepted) return;
    if (dialog.unkeptPassword()) m_controller->rememberPassword(*dialog.unkeptPassword());
    m_controller->reload();
}

void TSyncLink::syncNow()
{
    if (!m_controller->enabled())
        openSettings();
    else
        m_controller->syncNow();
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
