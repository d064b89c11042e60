#include "services.h"

QString Services::appTitle()
{
    return QStringLiteral("KQ周记事本");
}
