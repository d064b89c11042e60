// Runs the notebook window from a program folder and uses it as a person would, saving a
// picture of the window after each step. Not a test: the pictures are for looking at.
//   kq_mainwindow_shots FOLDER OUT_PREFIX type   type notes on several days, switch weeks
//   kq_mainwindow_shots FOLDER OUT_PREFIX show   start, show the week of 2011-06-29, picture
//   kq_mainwindow_shots FOLDER OUT_PREFIX find   type notes in a month, find one word in them
//   kq_mainwindow_shots FOLDER OUT_PREFIX anniversaries  the calendar on 2026-12-10, the
//                                                 window 纪念日 and its 添加 dialog
//   kq_mainwindow_shots FOLDER OUT_PREFIX windows  the week typed, then the font dialog, the
//                                                 picture selection and transparency windows;
//                                                 the picture-open and save dialogs; each also
//                                                 as the whole screen
// FOLDER must hold Data/UserData.db. It prints the time from the process start to the first
// exposed window.

#include "chncalendar.h"
#include "findpanel.h"
#include "mainfrm.h"
#include "notebookapp.h"
#include "programfolder.h"
#include "systemservices.h"
#include "weeklist.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace
{

// Seconds since the process started, from /proc.
double secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return up - startTicks / double(sysconf(_SC_CLK_TCK));
}

void type(QWidget *box, const QString &text)
{
    box->setFocus(Qt::MouseFocusReason);
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (c.unicode() < 128) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(box, &commit);
        }
    }
}

void shot(TMainFrm *frm, const QString &prefix, const char *name)
{
    QTest::qWait(150);
    const QString file = prefix + QLatin1String(name) + QStringLiteral(".png");
    frm->grab().save(file);
    std::printf("wrote %s\n", qPrintable(file));
}

// Pictures of the next modal window, and of the screen with it, once it is up; then closes it.
void shotModal(const QString &prefix, const char *name)
{
    QTimer::singleShot(800, [prefix, name] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            std::printf("no window for %s\n", name);
            return;
        }
        const QString file = prefix + QLatin1String(name);
        w->grab().save(file + QStringLiteral(".png"));
        if (QScreen *screen = w->screen())
            screen->grabWindow(0).save(file + QStringLiteral("-screen.png"));
        std::printf("wrote %s\n", qPrintable(file));
        if (auto *dialog = qobject_cast<QDialog *>(w)) dialog->reject();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: kq_mainwindow_shots FOLDER OUT_PREFIX type|show|find\n");
        return 2;
    }
    ProgramFolder::setRoot(args[1]);
    const QString prefix = args[2];
    TNotebookApp::initApplication();
    TNotebookApp notebook;
    if (notebook.start() != TNotebookApp::Outcome::Running) return 1;
    TMainFrm *frm = notebook.MainFrm();
    frm->show();
    if (!QTest::qWaitForWindowExposed(frm)) return 1;
    std::printf("first shown after %.0f ms\n", secondsSinceProcessStart() * 1000);
    // Only the focused box draws its caret.
    frm->activateWindow();
    if (!QTest::qWaitForWindowActive(frm)) std::printf("window not active\n");
    QTest::qWait(500); // the strip's page

    const auto at = [&](int y, int m, int d) {
        frm->chnRili()->setDateTime(ValueOfDate(QDate(y, m, d)));
    };
    if (args[3] == QLatin1String("type")) {
        shot(frm, prefix, "0-start");
        at(2011, 6, 29);
        type(frm->redt(1), QStringLiteral("周例会 9:30\n整理上周报告"));
        type(frm->redt(3), QStringLiteral("给客户回电话√\n买菜：西红柿、鸡蛋"));
        type(frm->redt(5), QStringLiteral("交房租"));
        type(frm->redt(6), QStringLiteral("周六爬山，周日看望父母"));
        shot(frm, prefix, "1-week-typed");
        at(2011, 7, 5);
        type(frm->redt(2), QStringLiteral("下一周：体检"));
        shot(frm, prefix, "2-next-week");
        at(2011, 7, 3);
        shot(frm, prefix, "3-back-sunday");
    } else if (args[3] == QLatin1String("find")) {
        // Enough earlier days that the list fills the panel.
        for (const int day : {3, 10, 17, 24})
            for (const int month : {9, 10}) {
                at(2026, month, day);
                type(frm->redt(2), QStringLiteral("去银行还信用卡"));
            }
        at(2026, 11, 14);
        type(frm->redt(6), QStringLiteral("办银行卡，带身份证"));
        at(2026, 12, 2);
        type(frm->redt(1), QStringLiteral("例会"));
        type(frm->redt(3), QStringLiteral("交电费"));
        type(frm->redt(6), QStringLiteral("周末聚会\n还要去银行取钱"));
        at(2026, 12, 16);
        type(frm->redt(2), QStringLiteral("体检，空腹"));
        at(2026, 12, 9);
        type(frm->redt(1), QStringLiteral("整理年终总结"));
        type(frm->redt(3), QStringLiteral("上午开会\n下午去银行，再去一次银行办卡"));
        shot(frm, prefix, "marks");
        frm->findPanel()->open();
        auto *field = frm->findChild<QLineEdit *>(QStringLiteral("edtFind"));
        for (QChar c : QStringLiteral("银行")) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field, &commit);
        }
        QTest::qWait(600);
        shot(frm, prefix, "find-list");
        QTest::keyClick(field, Qt::Key_Return);
        shot(frm, prefix, "find-open");
    } else if (args[3] == QLatin1String("anniversaries")) {
        at(2026, 12, 10);
        shot(frm, prefix, "anniversary-calendar");
        // The window, then its 添加 dialog over it; each closed after its picture.
        QTimer::singleShot(800, [prefix] {
            QWidget *window = QApplication::activeModalWidget();
            if (!window) return;
            window->grab().save(prefix + QStringLiteral("anniversary-window.png"));
            shotModal(prefix, "anniversary-add");
            QTimer::singleShot(1600, window,
                               [window] { static_cast<QDialog *>(window)->reject(); });
            if (auto *add = window->findChild<QAbstractButton *>(QStringLiteral("btnAdd")))
                add->click();
        });
        frm->popSysset()->findChild<QAction *>(QStringLiteral("N_Anniversaries"))->trigger();
    } else if (args[3] == QLatin1String("windows")) {
        at(2011, 6, 29);
        type(frm->redt(1), QStringLiteral("周例会 9:30\n整理上周报告"));
        type(frm->redt(3), QStringLiteral("给客户回电话√\n买菜：西红柿、鸡蛋"));
        type(frm->redt(6), QStringLiteral("周六爬山，周日看望父母"));
        frm->redt(3)->setFocus();
        shot(frm, prefix, "main");
        frm->screen()->grabWindow(0).save(prefix + QStringLiteral("main-screen.png"));
        shotModal(prefix, "font");
        if (auto *font = frm->findChild<QAbstractButton *>(QStringLiteral("imgFont")))
            font->click();
        shotModal(prefix, "picsel");
        frm->wallpaper().imgAddToDeskClick(frm);
        shotModal(prefix, "trans");
        frm->popSysset()->findChild<QAction *>(QStringLiteral("N_BgTransparent"))->trigger();
        SystemServices system;
        shotModal(prefix, "open");
        system.choosePictures(frm);
        shotModal(prefix, "save");
        system.saveFileName(frm, QStringLiteral("周记.txt"), QStringLiteral("文本文件 (*.txt)"));
    } else {
        at(2011, 6, 29);
        shot(frm, prefix, "restart");
        for (int n = 1; n <= 6; ++n)
            std::printf("box %d: %s\n", n, qPrintable(frm->redt(n)->toPlainText()));
    }
    return 0;
}
