#include "connectionstate.h"

#include "networkmodule.h"

namespace Connection
{

bool loadNetworkInformation()
{
    NetworkModule *network = networkModule();
    return network && network->loadNetworkInformation();
}

bool systemReportsConnection()
{
    NetworkModule *network = networkModule();
    return !network || network->systemReportsConnection();
}

bool canConnect(const QUrl &address, int timeoutMs)
{
    if (!address.isValid() || address.host().isEmpty()) return false;
    NetworkModule *network = networkModule();
    return network && network->canConnect(address, timeoutMs);
}

State stateFor(bool systemOnline, const QUrl &address, int timeoutMs)
{
    if (!systemOnline) return Offline;
    return canConnect(address, timeoutMs) ? Reachable : Unreachable;
}

State connectionState(const QUrl &address, int timeoutMs)
{
    return stateFor(systemReportsConnection(), address, timeoutMs);
}

} // namespace Connection
