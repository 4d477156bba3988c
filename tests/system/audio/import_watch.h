// Seeing, from outside, what the loaded library asks of the system.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Kestrova::Quarn {

enum class SystemCall {
    heap,  ///< An allocation, or its release.
    block, ///< A lock that is not merely tried, a sleep, or giving the processor away.
    wait,  ///< For a semaphore or an event.
    wake,  ///< A post to one. The library may leave the system out of it when nobody waits.
    woke,  ///< Follows each `wake`, when the call has returned.
};

/// Leads the library's imports past an observer, which runs on the calling thread before each call.
/// So a test can count calls, and can act at the very moment when one of the
/// library's threads has woken another or is about to wait for it.
///
/// One at a time, made and destroyed while the library is loaded and has no thread. Where the standard
/// library is shared, the test's own use of the heap shows too.
class ImportWatch {
public:
    explicit ImportWatch(std::function<void(SystemCall)> observer);
    ~ImportWatch();
    ImportWatch(const ImportWatch&) = delete;
    ImportWatch& operator=(const ImportWatch&) = delete;

private:
    std::vector<std::pair<void**, void*>> formerEntries;
};

/// What each system adds.
namespace Imports {

/// Every watched function takes no more than these, all integers or pointers.
using Arguments = std::array<uintptr_t, 7>;

struct Watched {
    const char* name;
    std::optional<SystemCall> (*classify)(const Arguments&);
};

template <SystemCall call>
std::optional<SystemCall> always(const Arguments&) {
    return call;
}

struct Entry {
    void** address; ///< In an import table.
    void* function;
};

std::span<const Watched> watched();
std::vector<Entry> find(const char* name);
void overwrite(void** address, void* function);

} // namespace Imports
} // namespace Kestrova::Quarn
