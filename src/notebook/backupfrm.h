#pragma once

#include "notebackup.h"
#include "toolfrm.h"

#include <functional>

class QTreeWidget;

// "备份与恢复": the copies of the notes database with their kind, time, size and days with notes,
// "立即备份" and "恢复" of the chosen copy after a confirmation.
class TBackupFrm : public TToolFrm
{
    Q_OBJECT
public:
    // Puts a backup in place of the notes database and reloads what shows it.
    using Restorer = std::function<TNoteBackup::Result(const QString &backupPath)>;

    TBackupFrm(Services &services, QWidget *owner, NotesDatabase &db, Restorer restorer);

    // Re-reads the backup folder.
    void refresh();
    QList<TNoteBackup::Info> backups() const { return m_backups; }

    void btnBackupNowClick();
    void btnRestoreClick();

    // The confirmation's text for restoring `backup`.
    static QString confirmationText(const TNoteBackup::Info &backup);

protected:
    void FormShow() override;

private:
    void showStatus(const QString &text, bool error);

    NotesDatabase &m_db;
    Restorer m_restorer;
    QTreeWidget *m_list = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_restore = nullptr;
    QList<TNoteBackup::Info> m_backups;
};

// A short Chinese reason for a failed backup or restore of the database at `databasePath`.
QString BackupErrorReason(const NotesError &error, const QString &databasePath);
// A size in the units a user reads: "832 KB", "12.4 MB".
QString BackupSizeText(qint64 bytes);
