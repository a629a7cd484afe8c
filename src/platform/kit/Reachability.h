#pragma once

// The network reachability check: currentReachabilityStatus() answers 0 when there is no
// connection, any other value otherwise. The shared instance can be replaced (tests set one that
// answers 0 to play offline).
class Reachability {
public:
    enum Status { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    virtual ~Reachability() = default;
    [[nodiscard]] virtual int currentReachabilityStatus() const = 0;

    // The instance everyone asks; by default one backed by the system's network information.
    static Reachability& reachabilityForInternetConnection();
    // Installs another instance (not owned); nullptr restores the default.
    static void setShared(Reachability* reachability);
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
