/*
 * Lists the backups of a notes database and restores or makes them. One private constructor serves
 * both public ones. With an open database it offers 立即备份 and asks before each restore. With only a
 * damaged file's path, m_db is null: it adds a note above the list, grows the window by
 * DamagedNoteHeight and preselects the copy bestUsable names. refresh reads the folder into
 * m_backups in the same order as the list rows, so a row index picks its Info in btnRestoreClick.
 * Backup and restore report through showStatus and then call refresh.
 */
#include "backupfrm.h"

#include "autobackup.h"
#include "notestore.h"
#include "services.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <memory>

namespace
{
// The client size with an open database; the damaged form adds DamagedNoteHeight to the height.
constexpr QSize ClientSize(560, 360);
constexpr int DamagedNoteHeight = 64;

QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A negative count stands for a copy whose days with notes could not be read.
QString daysText(int days)
{
    return days < 0 ? QStringLiteral("无法读取") : QStringLiteral("%1 天").arg(days);
}
} // namespace

TBackupFrm::TBackupFrm(Services &services, QWidget *owner, NotesDatabase &db, Restorer restorer)
    : TBackupFrm(services, owner, &db, db.path(), std::move(restorer))
{
}

TBackupFrm::TBackupFrm(Services &services, QWidget *owner, const QString &damagedPath,
                       Restorer restorer)
    : TBackupFrm(services, owner, nullptr, damagedPath, std::move(restorer))
{
}

TBackupFrm::TBackupFrm(Services &services, QWidget *owner, NotesDatabase *db,
                       const QString &databasePath, Restorer restorer)
    : TToolFrm(services, owner, ClientSize + QSize(0, db ? 0 : DamagedNoteHeight),
               db ? QStringLiteral("备份与恢复") : QStringLiteral("从备份恢复")),
      m_db(db), m_databasePath(databasePath), m_restorer(std::move(restorer))
{
    setObjectName(QStringLiteral("BackupFrm"));
    // A damaged database gets a note above the list; the rest moves down by its height.
    const int top = db ? 0 : DamagedNoteHeight;
    if (!db) {
        auto *note = new QLabel(
            QStringLiteral("笔记数据库已损坏：%1\n请选择一份备份来恢复，已选中记事最新的一份。"
                           "备份时间之后的修改将尽量从损坏的文件中找回，损坏的文件会保留。")
                .arg(QDir::toNativeSeparators(databasePath)),
            this);
        note->setObjectName(QStringLiteral("lblDamaged"));
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        note->setGeometry(12, 44, 536, DamagedNoteHeight - 4);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstBackups"));
    m_list->setGeometry(12, 44 + top, 536, 244);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("备份时间"), QStringLiteral("类型"),
                             QStringLiteral("大小"), QStringLiteral("有记事的天数")});
    m_list->header()->resizeSection(0, 190);
    m_list->header()->resizeSection(1, 80);
    m_list->header()->resizeSection(2, 100);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this] { m_restore->setEnabled(m_list->currentItem() != nullptr); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setGeometry(12, 292 + top, 536, 20);

    // Only an open database can be copied, so the damaged form gets no 立即备份 button.
    if (db) {
        QPushButton *now =
            makeButton("btnBackupNow", QStringLiteral("立即备份"), QRect(12, 320, 92, 26));
        connect(now, &QPushButton::clicked, this, &TBackupFrm::btnBackupNowClick);
    }
    m_restore = makeButton("btnRestore", QStringLiteral("恢复"), QRect(356, 320 + top, 92, 26));
    connect(m_restore, &QPushButton::clicked, this, &TBackupFrm::btnRestoreClick);
    QPushButton *close =
        makeButton("btnCancel", db ? QStringLiteral("关闭") : QStringLiteral("取消"),
                   QRect(456, 320 + top, 92, 26));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // In the damaged form Enter restores the chosen copy, since no confirmation follows there.
    if (!db) m_restore->setDefault(true);
}

void TBackupFrm::FormShow()
{
    // Clears any old status so that refresh can show the empty-folder message.
    showStatus({}, false);
    refresh();
}

void TBackupFrm::refresh()
{
    const QString folder = TNoteBackup::folderOf(m_databasePath);
    m_backups = TNoteBackup::list(folder, true);
    m_list->clear();
    for (const TNoteBackup::Info &info : m_backups) {
        auto *item =
            new QTreeWidgetItem(m_list, {timeText(info.time), TNoteBackup::kindName(info.kind),
                                         BackupSizeText(info.size), daysText(info.daysWithNotes)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, QDir::toNativeSeparators(info.path));
    }
    // After damage the newest copy may be a safety copy with fewer notes: the one with the
    // latest notes is offered.
    int chosen = m_backups.isEmpty() ? -1 : 0;
    if (!m_db) {
        const std::optional<TNoteBackup::Info> best = TNoteBackup::bestUsable(folder);
        // Reset so that no row is chosen when bestUsable finds nothing or its path is not among
        // the listed copies.
        chosen = -1;
        for (int i = 0; best && i < m_backups.size(); ++i)
            if (m_backups[i].path == best->path) chosen = i;
    }
    if (chosen >= 0) m_list->setCurrentItem(m_list->topLevelItem(chosen));
    // With no row chosen, 恢复 stays disabled.
    m_restore->setEnabled(m_list->currentItem() != nullptr);
    // Only when no other message shows, so a backup or restore result shown before this refresh is
    // kept.
    if (m_backups.isEmpty() && m_status->text().isEmpty())
        showStatus(QStringLiteral("还没有备份。"), false);
}

void TBackupFrm::showStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: red;") : QString());
}

void TBackupFrm::btnBackupNowClick()
{
    if (!m_db) return;
    // A copy of a large notebook takes a while: it runs on a thread of its own while the
    // window, greyed out, keeps painting.
    showStatus(QStringLiteral("正在备份……"), false);
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TNoteBackup::Result result;
    const QDateTime now = m_services.now();
    // result and now are captured by reference; the local event loop keeps this frame alive until
    // the thread has finished.
    std::unique_ptr<QThread> worker(QThread::create(
        [&] { result = TAutoBackup::copyInSteps(*m_db, now, TNoteBackup::Kind::Manual); }));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // ExcludeUserInputEvents lets paints and timers run while clicks and keys are not handled, so
    // nothing can start a second copy meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted just before the thread ends; wait makes sure it has ended before the
    // unique_ptr deletes it.
    worker->wait();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // On success only the file name of the new copy is shown.
    if (result.ok)
        showStatus(QStringLiteral("已备份：") + QFileInfo(result.path).fileName(), false);
    else
        showStatus(QStringLiteral("备份失败：") + BackupErrorReason(result.error, m_databasePath),
                   true);
    refresh();
}

QString TBackupFrm::confirmationText(const TNoteBackup::Info &backup)
{
    // A copy of Unknown kind leaves the kind word out of the sentence.
    return QStringLiteral("现在的全部记事将被 %1 的%2备份（%3有记事）替换。\n"
                          "现在的记事会先另存为一份“恢复前”备份，可以再恢复回来。\n是否恢复？")
        .arg(timeText(backup.time),
             backup.kind == TNoteBackup::Kind::Unknown ? QString()
                                                       : TNoteBackup::kindName(backup.kind),
             daysText(backup.daysWithNotes));
}

void TBackupFrm::btnRestoreClick()
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // No current item gives -1 and does nothing.
    if (row < 0 || row >= m_backups.size()) return;
    // Copied so that the refresh below, which replaces m_backups, cannot affect it.
    const TNoteBackup::Info backup = m_backups[row];
    // Only with an open database: any answer but the first button, 恢复, cancels. The damaged form
    // restores without asking.
    if (m_db && m_services.ask(this, QStringLiteral("restoreQuestion"), confirmationText(backup),
                               {{QStringLiteral("恢复"), QMessageBox::YesRole},
                                {QStringLiteral("取消"), QMessageBox::NoRole}},
                               1, 1) != 0)
        return;
    const TNoteBackup::Result result = m_restorer(backup);
    // A restore done from the damaged form closes the window with accept; otherwise the window
    // stays and shows the outcome.
    if (result.ok && !m_db) {
        accept();
        return;
    }
    if (result.ok)
        showStatus(QStringLiteral("已从 %1 的备份恢复。").arg(timeText(backup.time)), false);
    else
        showStatus(QStringLiteral("恢复失败：") + BackupErrorReason(result.error, m_databasePath),
                   true);
    refresh();
}

QString BackupSizeText(qint64 bytes)
{
    // Under 1 MB, kilobytes are rounded up: 1 byte and 1024 bytes give 1 KB, 1025 bytes give 2 KB.
    // From 1048576 bytes on, megabytes with one decimal, such as 1.0 MB.
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

QString BackupErrorReason(const NotesError &error, const QString &databasePath)
{
    const QFileInfo folder(TNoteBackup::folderOf(databasePath));
    const QFileInfo dataFolder(folder.absolutePath());
    // If the backup folder exists, its own write permission counts; otherwise that of its parent,
    // where it would be created.
    if (folder.isDir() ? !folder.isWritable() : !dataFolder.isWritable())
        return QStringLiteral("备份文件夹不能写入");
    // Other errors are explained with reference to the data folder.
    return StoreErrorReason(error, dataFolder.filePath());
}
