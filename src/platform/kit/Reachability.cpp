/*
 * Provides the shared reachability check, and the local-host test that lets servers on this
 * machine or its link count as reachable. By default it is a ServerReachability wrapped around
 * SystemReachability, which asks the network module's backend. setShared() swaps in another
 * instance, which is read on every call to reachabilityForInternetConnection().
 */
#include "platform/kit/Reachability.h"

#include "config/AppConfig.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// Asks the system's network information (in the network module). Where it cannot tell (no
// backend, an unknown state, or no module), the connection counts as present.
class SystemReachability : public Reachability {
public:
    int currentReachabilityStatus() const override
    {
        NetworkBackend* network = Network::backend();
        // Only a backend that says it is unreachable gives NotReachable. A missing backend counts
        // as reachable.
        return network && !network->reachable() ? NotReachable : ReachableViaWiFi;
    }
};

Reachability* installed = nullptr;

bool isLocalIPv4(quint32 address)
{
    return (address >> 24) == 127 || (address >> 16) == 0xA9FE; // 127.0.0.0/8, 169.254.0.0/16
}

} // namespace

Reachability& Reachability::reachabilityForInternetConnection()
{
    static SystemReachability platform;
    static ServerReachability system(platform);
    return installed ? *installed : system;
}

void Reachability::setShared(Reachability* reachability)
{
    installed = reachability;
}

bool Reachability::isLocalHost(const QString& host)
{
    QString name = host.toLower();
    // A trailing dot of a fully qualified name is dropped, so "localhost." matches too.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    // The zone suffix is cut off before parsing, because inet_pton does not accept it.
    const qsizetype zone = name.indexOf(QLatin1Char('%')); // fe80::1%eth0
    if (zone >= 0)
        name.truncate(zone);
    const QByteArray text = name.toLatin1();
    in_addr v4 {};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return isLocalIPv4(ntohl(v4.s_addr));
    in6_addr v6 {};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6))
        return true;
    const uint8_t* bytes = v6.s6_addr;
    // An IPv4-mapped address keeps its IPv4 address in the last four bytes, which are rebuilt here
    // in host order.
    return IN6_IS_ADDR_V4MAPPED(&v6)
        && isLocalIPv4(quint32(bytes[12]) << 24 | quint32(bytes[13]) << 16 | quint32(bytes[14]) << 8 | bytes[15]);
}

int ServerReachability::currentReachabilityStatus() const
{
    for (const QString& base : { AppConfig::busDataBase(), AppConfig::businessBase() })
        if (isLocalHost(QUrl(base).host()))
            return ReachableViaWiFi;
    return platform.currentReachabilityStatus();
}

int ServerReachability::reachabilityOfServer(const QString& host) const
{
    return isLocalHost(host) ? ReachableViaWiFi : platform.currentReachabilityStatus();
}
