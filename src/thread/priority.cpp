/*
 * Translates between `Priority` and the system's thread levels through one table, and gives new
 * threads their priority. `createThread` wraps the configured `preRun`, because the level can only
 * be set from the worker itself, and then calls the overload that makes the thread. A priority
 * that is refused therefore throws inside `preRun` and makes the creation fail.
 */
#include "thread/priority.h"

#include "platform/thread.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

namespace Kestrova::Thread {
namespace {

/// In the order of `Priority`.
constexpr std::array kSystemLevels{-15, -2, -1, 0, 1, 2, 15};
static_assert(kSystemLevels.size() == static_cast<size_t>(Priority::enum_end));

} // namespace

void setCurrentThreadPriority(Priority index) {
    if (index < Priority::idle || index >= Priority::enum_end)
        throw std::invalid_argument("cannot set priority with index >= Priority::enum_end");
    // `highest` is index 5 and gives level 2; `timeCritical` is index 6 and gives level 15.
    const int32_t level = kSystemLevels[static_cast<size_t>(index)];
    if (const int32_t error = Platform::setThreadPriority(Platform::currentThread(), level))
        throw std::system_error(error, std::system_category(), "could not set thread priority");
}

CurrentPriority getCurrentThreadPriority() {
    int32_t level = 0;
    if (const int32_t error = Platform::getThreadPriority(Platform::currentThread(), level))
        throw std::system_error(error, std::system_category(), "could not query thread priority");
    // Level 15 is found at position 6 and reads as `timeCritical`; a level outside the table, such
    // as 7, gives `kUnnamedPriority` with `raw` 7.
    const auto found = std::ranges::find(kSystemLevels, level);
    return {found != kSystemLevels.end() ? Priority{found - kSystemLevels.begin()} : kUnnamedPriority, level};
}

ContextFunction injectPriorityPolicy(Priority index, ContextFunction preRun) {
    return [index, preRun = std::move(preRun)](std::any& context) {
        setCurrentThreadPriority(index);
        return preRun(context);
    };
}

std::unique_ptr<IThread> createThread(Priority index, IThread::Config config) {
    config.initializer.preRun = injectPriorityPolicy(index, std::move(config.initializer.preRun));
    return createThread(std::move(config));
}

} // namespace Kestrova::Thread
