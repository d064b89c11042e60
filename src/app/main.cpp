#include "fontstartup.h"
#include "fontsubstitutions.h"
#include "mainfrm.h"
#include "notebookapp.h"
#include "startprobe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartProbe::mark("main");
    // The font system starts beside the application object, which asks for no font.
    FontPrewarm fonts(kWindowFaces);
    QApplication app(argc, argv);
    StartProbe::mark("application");
    fonts.waitForFontconfig();
    StartProbe::mark("fontconfig ready");
    // The application title and fonts before any window exists.
    TNotebookApp::initApplication();
    StartProbe::mark("fonts and texts");
    TNotebookApp notebook;
    switch (notebook.start()) {
    case TNotebookApp::Outcome::Running:
        break;
    case TNotebookApp::Outcome::DatabaseFailed:
        return 1;
    case TNotebookApp::Outcome::AlreadyRunning:
    case TNotebookApp::Outcome::Refused:
        return 0;
    }
    StartProbe::watch(notebook.MainFrm());
    // The first show runs FormShow.
    notebook.MainFrm()->show();
    StartProbe::mark("shown to the window system");
    return app.exec();
}
