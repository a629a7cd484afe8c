#pragma once

#include <QString>

// The network reachability check: currentReachabilityStatus() answers 0 when there is no
// connection, any other value otherwise. The shared instance can be replaced (tests set one that
// answers 0 to play offline).
class Reachability {
public:
    enum Status { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    virtual ~Reachability() = default;
    [[nodiscard]] virtual int currentReachabilityStatus() const = 0;
    // The status for one server (the host of its address); unless a check tells servers apart, the
    // same as currentReachabilityStatus().
    [[nodiscard]] virtual int reachabilityOfServer(const QString& host) const
    {
        Q_UNUSED(host);
        return currentReachabilityStatus();
    }

    // The instance everyone asks; by default a ServerReachability over the system's network
    // information.
    static Reachability& reachabilityForInternetConnection();
    // Installs another instance (not owned); nullptr restores the default.
    static void setShared(Reachability* reachability);

    // Whether the host is this machine or on its link ("localhost", 127.0.0.0/8, ::1, 169.254.0.0/16,
    // fe80::/10, and their IPv4-mapped forms): such a server needs no route to be reached.
    [[nodiscard]] static bool isLocalHost(const QString& host);
};

// A check that always answers the status it was given.
class FixedReachability : public Reachability {
public:
    explicit FixedReachability(int status)
        : status(status)
    {
    }
    [[nodiscard]] int currentReachabilityStatus() const override { return status; }
    int status;
};

// A server on this machine or its link is always reachable, whatever the platform's check says (a
// machine with no route still reaches its loopback servers); any other server is as reachable as
// the platform says. Asked without a server, it answers for the application's two configured
// servers: reachable when either is.
class ServerReachability : public Reachability {
public:
    explicit ServerReachability(const Reachability& platform)
        : platform(platform)
    {
    }
    [[nodiscard]] int currentReachabilityStatus() const override;
    [[nodiscard]] int reachabilityOfServer(const QString& host) const override;

private:
    const Reachability& platform;
};
