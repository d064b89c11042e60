// The yardstick of the start benchmark: a window as plain as Qt makes it with the notebook's
// parts (six text boxes and a month calendar), reporting its first paint as the notebook does.
#include "startprobe.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTextEdit>
#include <QWidget>

int main(int argc, char *argv[])
{
    StartProbe::mark("main");
    QApplication app(argc, argv);
    StartProbe::mark("application");
    QWidget window;
    window.resize(913, 530);
    auto *row = new QHBoxLayout(&window);
    row->addWidget(new QCalendarWidget(&window));
    auto *grid = new QGridLayout;
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new QTextEdit(&window), i / 3, i % 3);
    row->addLayout(grid, 1);
    StartProbe::watch(&window);
    window.show();
    StartProbe::mark("shown to the window system");
    return app.exec();
}
