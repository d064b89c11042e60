#pragma once

// The base of tests that build the notebook window themselves: a program folder of their own,
// the fonts the program maps, and services whose clock stands at 2011-06-29 09:00 and for which
// any message fails the test.

#include "fakeservices.h"
#include "fontsubstitutions.h"
#include "tempprogramfolder.h"

#include <QObject>

class WindowTest : public QObject
{
public:
    WindowTest()
    {
        installFontSubstitutions();
        services.clock = QDateTime(QDate(2011, 6, 29), QTime(9, 0));
        services.failOnMessage();
    }

protected:
    TempProgramFolder folder;
    FakeServices services;
};
