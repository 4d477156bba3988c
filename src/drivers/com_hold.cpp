#include "drivers/com_hold.h"

#include "platform/com.h"
#include "platform/thread.h"
#include "platform/thread_storage.h"

#include <atomic>
#include <bit>
#include <mutex>
#include <vector>

namespace Kestrova::Quarn {
namespace {

std::mutex debtorsLock;
/// A thread is in here once for each initialisation that it has yet to undo.
std::vector<uint64_t> debtors;

/// Numbers the threads: the system gives the id of an ended thread to a new one, which must not inherit its
/// debts. A `thread_local` would cost two handles per thread under MinGW, and unloading does not close them.
class ThreadNumbers {
public:
    ~ThreadNumbers() {
        if (index)
            Platform::freeStorageIndex(*index);
    }

    uint64_t current() {
        if (!index)
            return Platform::currentThreadId();
        if (!Platform::getThreadValue(*index))
            Platform::setThreadValue(*index, std::bit_cast<void*>(++last));
        return std::bit_cast<uint64_t>(Platform::getThreadValue(*index));
    }

private:
    const std::optional<uint32_t> index = Platform::allocateStorageIndex();
    std::atomic<uint64_t> last = 0;
} threadNumbers;

size_t takeOwnDebts() {
    const std::lock_guard guard(debtorsLock);
    return std::erase(debtors, threadNumbers.current());
}

} // namespace

ComHold::ComHold() : thread(threadNumbers.current()), initialized(Platform::initializeCom()) {}

ComHold::~ComHold() {
    if (initialized) {
        const std::lock_guard guard(debtorsLock);
        debtors.push_back(thread);
    }
    settle();
}

void ComHold::settle() {
    for (size_t debts = takeOwnDebts(); debts > 0; --debts)
        Platform::uninitializeCom();
}

} // namespace Kestrova::Quarn
