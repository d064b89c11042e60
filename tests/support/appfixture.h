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

    TNotebookApp::Outcome outcome = TNotebookApp::Outcome::DatabaseFailed;

private:
    FakeServices &m_services;
    std::unique_ptr<TNotebookApp> m_app;
};
