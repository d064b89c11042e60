// A picture of the sync settings window, for looking at.
//   kq_sync_shots OUT.png

#include "notebookapp.h"
#include "syncdialog.h"
#include "systemservices.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TNotebookApp::initApplication();
    // Without an output path the program ends with 2 and writes nothing.
    if (argc < 2) return 2;
    // The temporary folder and the database path inside it are removed when main returns.
    QTemporaryDir dir;
    SystemServices services;
    TSyncDialog dialog(dir.filePath(QStringLiteral("UserData.db")), services);
    // The fields are found by object name and filled directly, along with the collection list and
    // result label, so the picture shows a finished connection test.
    dialog.findChild<QLineEdit *>(QStringLiteral("edtUrl"))
        ->setText(QStringLiteral("https://cloud.example.org/remote.php/dav/"));
    dialog.findChild<QLineEdit *>(QStringLiteral("edtUser"))->setText(QStringLiteral("ming"));
    dialog.findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("secret"));
    auto *collections = dialog.findChild<QComboBox *>(QStringLiteral("cmbCollection"));
    collections->addItem(QStringLiteral("周记事"));
    collections->addItem(QStringLiteral("日记"));
    dialog.findChild<QLabel *>(QStringLiteral("lblResult"))
        ->setText(QStringLiteral("连接成功，找到 2 个"));
    dialog.show();
    // Gives the shown dialog 300 ms to lay out and paint before the grab.
    QTest::qWait(300);
    dialog.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
