// Pictures of the versions window and the backup window (also as offered after damage) with
// sample content, for looking at.
//   kq_version_shots OUT_PREFIX DATABASE
// DATABASE is a notes database to back up (copied into a temporary folder first).

#include "backupfrm.h"
#include "historyfrm.h"
#include "notebackup.h"
#include "notebookapp.h"
#include "notebox.h"
#include "notesdatabase.h"
#include "systemservices.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace
{
void shot(QWidget &window, const QString &file)
{
    window.show();
    QTest::qWait(200);
    window.grab().save(file);
    std::printf("wrote %s\n", qPrintable(file));
}

TNoteVersions::Version version(const QDateTime &at, const QString &text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    TNoteVersions::Version v;
    v.savedAt = at;
    v.plainText = doc.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return v;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TNotebookApp::initApplication();
    if (argc < 3) return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    SystemServices services;
    const QDateTime day(QDate(2026, 12, 9), QTime(9, 12, 40));

    THistoryFrm history(services, nullptr);
    QList<TNoteVersions::Version> versions{
        version(day.addSecs(3 * 3600 + 1500), "开会：第三季度总结\n下午两点，三楼会议室"),
        version(day.addSecs(2 * 3600), "开会：第三季度总结"),
        version(day, "买菜 牛奶 鸡蛋\n给王老师回电话")};
    // The preview shows the stored RTF; sample RTF made by a note box.
    TNoteBox box;
    for (TNoteVersions::Version &v : versions) {
        box.setPlainText(
            QString(v.plainText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QTextCursor c(box.document());
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setForeground(Qt::red);
        c.mergeCharFormat(bold);
        v.content = box.saveDocument();
    }
    history.setVersions(QStringLiteral("2026年12月9日"), versions, true);
    shot(history, prefix + QStringLiteral("history.png"));

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("UserData.db"));
    QFile::copy(QString::fromLocal8Bit(argv[2]), db);
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    NotesDatabase notes;
    notes.open(db, NotesDatabase::Mode::ReadWrite);
    const TNoteBackup::Kind kinds[] = {TNoteBackup::Kind::Auto, TNoteBackup::Kind::Manual,
                                       TNoteBackup::Kind::BeforeRestore, TNoteBackup::Kind::Auto};
    for (int d = 6; d >= 0; d -= 2)
        TNoteBackup::make(notes, day.addDays(-d).addSecs(37), kinds[d / 2]);
    TBackupFrm backups(services, nullptr, notes,
                       [](const TNoteBackup::Info &) { return TNoteBackup::Result{}; });
    shot(backups, prefix + QStringLiteral("backup.png"));
    backups.hide();
    // The same copies offered at a start on a damaged database.
    TBackupFrm recovery(services, nullptr, db,
                        [](const TNoteBackup::Info &) { return TNoteBackup::Result{}; });
    shot(recovery, prefix + QStringLiteral("backup-damaged.png"));
    return 0;
}
