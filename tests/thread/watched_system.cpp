#include "thread/watched_system.h"

#include <cstdlib>
#include <system_error>

namespace {
std::atomic<int64_t> allocations = 0;
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* operator new(size_t size) {
    if (void* block = operator new(size, std::nothrow))
        return block;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

namespace Kestrova::Thread {
namespace {

WatchedSystem* watcher = nullptr;

bool refuses(Call call) {
    return watcher->refused == call;
}

} // namespace

WatchedSystem::WatchedSystem() {
    watcher = this;
}

WatchedSystem::~WatchedSystem() {
    EXPECT_EQ(openHandles, 0);
    watcher = nullptr;
}

int64_t allocationCount() {
    return allocations;
}

std::string describe(const std::exception& exception) {
    const std::string text = exception.what();
    // What follows the colon is the system's wording.
    const std::string start = text.substr(0, text.find(": "));
    if (const auto* error = dynamic_cast<const std::system_error*>(&exception)) {
        EXPECT_EQ(error->code().category(), std::system_category());
        return "system_error " + std::to_string(error->code().value()) + ": " + start;
    }
    if (dynamic_cast<const std::invalid_argument*>(&exception))
        return "invalid_argument: " + text;
    if (dynamic_cast<const std::range_error*>(&exception))
        return "range_error: " + text;
    if (dynamic_cast<const std::runtime_error*>(&exception))
        return "runtime_error: " + text;
    return "exception: " + start;
}

std::string thrownBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& exception) {
        return describe(exception);
    }
    return "nothing";
}

using Platform::MmcssRegistration;
using Platform::SystemThread;

/// Declares the real function `name##Really`, and begins the one that is called in its place.
#define WATCH(Result, name, ...)                                                                             \
    Result name##Really(__VA_ARGS__) asm("__real_" SYMBOL_##name);                                           \
    Result name##Watched(__VA_ARGS__) asm("__wrap_" SYMBOL_##name);                                          \
    Result name##Watched(__VA_ARGS__)

WATCH(int32_t, create, Platform::ThreadProcedure procedure, void* argument, Platform::OwnedThread& thread) {
    if (refuses(Call::create))
        return kRefused;
    ++watcher->openHandles;
    return createReally(procedure, argument, thread);
}

WATCH(void, close, const Platform::ThreadCloser* closer, SystemThread* thread) {
    EXPECT_TRUE(Platform::joinThread(thread, 0)) << "a thread was left running";
    --watcher->openHandles;
    closeReally(closer, thread);
}

WATCH(int32_t, resume, SystemThread* thread, uint32_t* previousCount) {
    return refuses(Call::resume) ? kRefused : resumeReally(thread, previousCount);
}

WATCH(int32_t, setPriority, SystemThread* thread, int32_t level) {
    return refuses(Call::setPriority) ? kRefused : setPriorityReally(thread, level);
}

WATCH(int32_t, getPriority, SystemThread* thread, int32_t& level) {
    const int32_t error = refuses(Call::getPriority) ? kRefused : getPriorityReally(thread, level);
    level = watcher->reportedPriority.value_or(level);
    return error;
}

WATCH(int32_t, registerTask, const char* task, MmcssRegistration*& registration) {
    watcher->journal.note(std::string("join ") + task);
    registration = nullptr;
    return refuses(Call::registerTask) ? kRefused : registerTaskReally(task, registration);
}

WATCH(int32_t, setTaskPriority, MmcssRegistration* registration, int32_t priority) {
    watcher->journal.note("rank", priority);
    return refuses(Call::setTaskPriority) ? kRefused : setTaskPriorityReally(registration, priority);
}

WATCH(int32_t, revertTask, MmcssRegistration* registration) {
    watcher->journal.note("leave");
    return revertTaskReally(registration);
}

WATCH(int32_t, setAffinity, SystemThread* thread, const GroupAffinity& affinity, GroupAffinity* previous) {
    return refuses(Call::setAffinity) ? kRefused : setAffinityReally(thread, affinity, previous);
}

WATCH(int32_t, getProcessMasks, Platform::SystemProcess* process, ProcessAffinity& affinity) {
    const int32_t error = getProcessMasksReally(process, affinity);
    affinity = watcher->reportedProcessAffinity.value_or(affinity);
    return error;
}

} // namespace Kestrova::Thread
