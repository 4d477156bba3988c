#include "platform/libraries.h"

#include "platform/linux/machine.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

namespace Kestrova::Platform {
namespace {

constexpr int kOpenMode = RTLD_NOW | RTLD_LOCAL;

/// The system declares its loader never to throw, so that a throw from a library's initialisation
/// would find no handler. Called through this type, the throw goes on to the caller's. The compiler must
/// not see which function it is, or it would take the promise for the call again.
using OpenFunction = void*(const char* path, int mode);
OpenFunction* volatile const openLibrary = &dlopen;

std::mutex refusedLock;
/// The libraries whose initialisation threw. The system keeps such a library half made, and gives it
/// out again as if it were whole.
std::set<std::string> refused;

bool isRefused(const std::string& path) {
    const std::lock_guard guard(refusedLock);
    return refused.contains(path);
}

void refuse(const std::string& path) {
    const std::lock_guard guard(refusedLock);
    refused.insert(path);
}

/// Whether the library's initialisation throws, as tried in a copy of this process that then ends. An
/// exception that leaves the system's loader leaves it locked for every other thread, for good; only the
/// copy's loader suffers that. When no copy can be made, or it does not end within 10 s, the library is
/// taken to load well.
bool throwsWhileLoading(const std::string& path) {
    constexpr int kLoaded = 0;
    constexpr int kThrew = 1;
    const pid_t child = fork();
    if (child == 0) {
        // Only this thread goes on in the copy, which must end without running what this process
        // would run at its end.
        int outcome = kLoaded;
        try {
            openLibrary(path.c_str(), kOpenMode);
        } catch (...) {
            outcome = kThrew;
        }
        _exit(outcome);
    }
    if (child < 0)
        return false;
    // The copy may wait for good on a lock that another of our threads held when it was made. Then the
    // trial tells nothing, and the library is loaded here as any other.
    constexpr int kPatienceMs = 10'000;
    int status = 0;
    pid_t ended = 0;
    for (int waitedMs = 0; ended == 0 && waitedMs < kPatienceMs; ++waitedMs) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            poll(nullptr, 0, 1);
        else if (ended < 0 && errno == EINTR)
            ended = 0;
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == kThrew;
}

/// Remembers the library as refused unless the load came to an end, also when an exception leaves it.
class LoadInProgress {
public:
    explicit LoadInProgress(const std::string& path) : path(path) {}
    ~LoadInProgress() {
        if (!ended)
            refuse(path);
    }
    LoadInProgress(const LoadInProgress&) = delete;
    LoadInProgress& operator=(const LoadInProgress&) = delete;

    void end() { ended = true; }

private:
    const std::string& path;
    bool ended = false;
};

} // namespace

Library* loadLibrary(const std::u16string& path) {
    // To `dlopen`, an empty path is the program itself.
    if (path.empty())
        return nullptr;
    const std::string systemPath = toSystemPath(path);
    if (isRefused(systemPath))
        return nullptr;
    // A library that is loaded already initialises nothing again.
    if (void* loaded = dlopen(systemPath.c_str(), kOpenMode | RTLD_NOLOAD))
        return static_cast<Library*>(loaded);
    if (throwsWhileLoading(systemPath)) {
        refuse(systemPath);
        return nullptr;
    }
    LoadInProgress load(systemPath);
    void* library = openLibrary(systemPath.c_str(), kOpenMode);
    load.end();
    return static_cast<Library*>(library);
}

void* findExport(Library* library, const char* name) {
    return dlsym(library, name);
}

} // namespace Kestrova::Platform
