// A name lookup that hangs, for the network tests (preloaded with LD_PRELOAD into a child of a test,
// or into the application): getaddrinfo of a name ending in ".hang.test" sleeps
// VELTO_SLOW_LOOKUP_SECONDS (30 when unset) and then fails as a resolver that got no answer does;
// every other name goes to the C library.
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found)
{
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    static const char suffix[] = ".hang.test";
    const size_t length = node ? std::strlen(node) : 0;
    if (length < sizeof suffix - 1 || std::strcmp(node + length - (sizeof suffix - 1), suffix) != 0)
        return next(node, service, hints, found);
    const char* given = std::getenv("VELTO_SLOW_LOOKUP_SECONDS");
    unsigned seconds = given ? unsigned(std::atoi(given)) : 30;
    while (seconds > 0)
        seconds = sleep(seconds);
    return EAI_AGAIN;
}
