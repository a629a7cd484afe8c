#include "platform/kit/Reachability.h"

#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

namespace {

// Asks the system's network information (in the network module). Where it cannot tell (no
// backend in containers and CI, or no module), the connection counts as present: loopback servers
// are always reachable.
class SystemReachability : public Reachability {
public:
    int currentReachabilityStatus() const override
    {
        NetworkBackend* network = Network::backend();
        return network && !network->reachable() ? NotReachable : ReachableViaWiFi;
    }
};

Reachability* installed = nullptr;

} // namespace

Reachability& Reachability::reachabilityForInternetConnection()
{
    static SystemReachability system;
    return installed ? *installed : system;
}

void Reachability::setShared(Reachability* reachability)
{
    installed = reachability;
}
