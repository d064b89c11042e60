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
    using Restorer = std::function<TNoteBackup::Result(const TNoteBackup::Info &backup)>;

    TBackupFrm(Services &services, QWidget *owner, NotesDatabase &db, Restorer restorer);
    // For the damaged notes database at `damagedPath`, which does not open: the copies that
    // could take its place, the one with the latest notes chosen. "恢复" needs no confirmation
    // (the window is the question) and, done, accepts the window; there is no "立即备份".
    TBackupFrm(Services &services, QWidget *owner, const QString &damagedPath, Restorer restorer);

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
    TBackupFrm(Services &services, QWidget *owner, NotesDatabase *db, const QString &databasePath,
               Restorer restorer);
    void showStatus(const QString &text, bool error);

    // Null for a damaged database.
    NotesDatabase *m_db;
    QString m_databasePath;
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
