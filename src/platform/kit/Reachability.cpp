#include "platform/kit/Reachability.h"

#include <QNetworkInformation>

namespace {

// Asks Qt's network information backend. Where no backend exists (containers, CI), or it cannot
// tell, the connection counts as present: loopback servers are always reachable.
class SystemReachability : public Reachability {
public:
    int currentReachabilityStatus() const override
    {
        // Loading looks through the plugins: try once, not on every request.
        static const bool loaded = QNetworkInformation::instance()
            || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        Q_UNUSED(loaded);
        const QNetworkInformation* info = QNetworkInformation::instance();
        if (info && info->reachability() == QNetworkInformation::Reachability::Disconnected)
            return NotReachable;
        return ReachableViaWiFi;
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
