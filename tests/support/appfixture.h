#pragma once

// The notebook started as the program starts it, on a temporary program folder, with the
// test's services: their clock is set to kNow unless the test set one.

#include "programfixture.h"

#include "fakeservices.h"
#include "mainfrm.h"
#include "notebookapp.h"

#include <QTest>

#include <memory>

class AppFixture : public ProgramFixture
{
public:
    // A Wednesday in the middle of a month, far from a year's end.
    static inline const QDateTime kNow{QDate(2026, 6, 17), QTime(10, 30)};

    explicit AppFixture(FakeServices &services, bool withDatabase = true)
        : ProgramFixture(withDatabase), m_services(services)
    {
        if (!services.clock) services.clock = kNow;
    }
    ~AppFixture() { m_app.reset(); }

    // The program, made at the first call; files put in the folder before start() are read.
    TNotebookApp &app()
    {
        if (!m_app) m_app = std::make_unique<TNotebookApp>(m_services);
        return *m_app;
    }
    // Starts the program: its main window, or null when it did not come to run.
    TMainFrm *start()
    {
        outcome = app().start();
        return outcome == TNotebookApp::Outcome::Running ? app().MainFrm() : nullptr;
    }
    // Starts the program and shows its window as the program does: the window, or null when
    // the program did not come to run or the window did not show.
    TMainFrm *startShown()
    {
        TMainFrm *window = start();
        return window && show() ? window : nullptr;
    }
    TMainFrm *frm() { return app().MainFrm(); }
    // Ends the program, as its exit does; the folder stays.
    void stop() { m_app.reset(); }
    // Shows the main window as the program does and waits until it is on the screen.
    bool show()
    {
        TMainFrm *window = frm();
        if (!window) return false;
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    // Fresh services for a test of the running notebook, on a screen with room for the
    // designed window and a panel at the bottom; the text of every message goes to `texts`,
    // emptied first.
    static std::unique_ptr<FakeServices> makeServices(QStringList &texts)
    {
        texts.clear();
        auto services = std::make_unique<FakeServices>();
        services->onMessage = [&texts](const FakeServices::Message &m) { texts << m.text; };
        services->setScreen(kScreen, kAvailable);
        return services;
    }
    static inline const QRect kScreen{0, 0, 1280, 1024};
    static inline const QRect kAvailable{0, 0, 1280, 984};

    TNotebookApp::Outcome outcome = TNotebookApp::Outcome::DatabaseFailed;

private:
    FakeServices &m_services;
    std::unique_ptr<TNotebookApp> m_app;
};
