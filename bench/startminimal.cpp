// The yardstick of the start benchmark: a window as plain as Qt makes it with the notebook's
// parts (six text boxes and a month calendar), reporting its first paint as the notebook does.
//   startminimal [FOLDER]
// With a folder, the boxes show its note-1.txt .. note-6.txt in the face and size the notebook
// shows a note in by default: what a plain Qt window pays for a week's text.
#include "fontsubstitutions.h"
#include "startprobe.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFont>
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
    const QString notes = app.arguments().value(1);
    QFont font;
    font.setFamilies({QString::fromLatin1(kChineseSerifFamily)});
    font.setPixelSize(15);
    for (int i = 0; i < 6; ++i) {
        auto *box = new QTextEdit(&window);
        QFile note(notes + QStringLiteral("/note-%1.txt").arg(i + 1));
        if (!notes.isEmpty() && note.open(QIODevice::ReadOnly)) {
            box->setFont(font);
            box->setPlainText(QString::fromUtf8(note.readAll()));
        }
        grid->addWidget(box, i / 3, i % 3);
    }
    row->addLayout(grid, 1);
    StartProbe::watch(&window);
    window.show();
    StartProbe::mark("shown to the window system");
    return app.exec();
}
