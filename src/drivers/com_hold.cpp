#include "drivers/com_hold.h"

#include "platform/com.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Kestrova::Quarn {
namespace {

std::mutex debtorsLock;
/// A thread is in here once for each initialisation that it has yet to undo.
std::vector<uint64_t> debtors;

/// The system gives the id of an ended thread to a new one, which must not inherit its debts.
uint64_t currentThreadNumber() {
    static std::atomic<uint64_t> lastNumber = 0;
    thread_local const uint64_t number = ++lastNumber;
    return number;
}

size_t takeOwnDebts() {
    const std::lock_guard guard(debtorsLock);
    return std::erase(debtors, currentThreadNumber());
}

} // namespace

ComHold::ComHold() : thread(currentThreadNumber()), initialized(Platform::initializeCom()) {}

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
