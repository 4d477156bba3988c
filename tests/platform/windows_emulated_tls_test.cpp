// The thread-local storage that the library is linked with, seen from a host that loads and unloads a
// library of ours while threads of its own live on or come and go.
#include "support/host_threads.h"
#include "support/process_resources.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <windows.h>

namespace Kestrova::Quarn {
namespace {

/// More threads than the storage keeps blocks for in advance, so that it also takes blocks from the heap.
constexpr int kThreads = 100;

/// The library's variable takes a kilobyte of the heap on each thread that touches it.
constexpr int64_t kVariableBytes = 1024;

/// The library, loaded for as long as this object lives.
class ThreadVariables {
public:
    ThreadVariables() : library(LoadLibraryA(QUARN_THREAD_VARIABLES_MODULE)) {
        if (library)
            touch = reinterpret_cast<void (*)()>(GetProcAddress(library, "touchThreadVariable"));
    }
    ~ThreadVariables() {
        if (library)
            FreeLibrary(library);
    }
    ThreadVariables(const ThreadVariables&) = delete;
    ThreadVariables& operator=(const ThreadVariables&) = delete;

    const HMODULE library;
    void (*touch)() = nullptr;
};

void loadTouchOnEachAndUnload(HostThreads& threads) {
    {
        const ThreadVariables variables;
        ASSERT_TRUE(variables.touch);
        threads.runOnEach(variables.touch);
    }
    ASSERT_FALSE(GetModuleHandleA(QUARN_THREAD_VARIABLES_MODULE));
}

// These threads outlive every load, so they never reach the library's thread end: the unload must give
// back the blocks that the storage took from the heap, and what every block keeps there.
TEST(EmulatedThreadStorage, GivesBackAtUnloadAllThatLiveThreadsKeep) {
    constexpr int kLoads = 20;

    HostThreads threads(kThreads);
    loadTouchOnEachAndUnload(threads);
    const int64_t busyAfterFirst = countBusyHeapBytes();
    for (int load = 2; load <= kLoads && !HasFatalFailure(); ++load)
        loadTouchOnEachAndUnload(threads);
    EXPECT_LT(countBusyHeapBytes() - busyAfterFirst, kVariableBytes) << "after " << kLoads << " loads";
}

// While the library stays loaded, threads that end leave their blocks to those that come after them.
TEST(EmulatedThreadStorage, GivesTheBlocksOfThreadsThatEndedToThoseThatCome) {
    constexpr int kComings = 20;

    const ThreadVariables variables;
    ASSERT_TRUE(variables.touch);
    HostThreads living(kThreads);
    living.runOnEach(variables.touch);
    const auto comeTouchAndGo = [&variables] { HostThreads(kThreads).runOnEach(variables.touch); };
    comeTouchAndGo();
    const int64_t busyAfterFirst = countBusyHeapBytes();
    for (int coming = 2; coming <= kComings; ++coming)
        comeTouchAndGo();
    EXPECT_LT(countBusyHeapBytes() - busyAfterFirst, kVariableBytes) << "after " << kComings << " comings";
}

} // namespace
} // namespace Kestrova::Quarn
