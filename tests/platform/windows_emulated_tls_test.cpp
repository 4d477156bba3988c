// The thread-local storage that the library is linked with, seen from a host that loads and unloads a
// library of ours while its own threads live on.
#include "system/process_resources.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <windows.h>

namespace {

/// Loads the library, has this thread use its variable, and unloads it again.
void loadTouchAndUnload() {
    const HMODULE library = LoadLibraryA(QUARN_THREAD_VARIABLES_MODULE);
    ASSERT_TRUE(library);
    const auto touch = reinterpret_cast<void (*)()>(GetProcAddress(library, "touchThreadVariable"));
    EXPECT_TRUE(touch);
    if (touch)
        touch();
    ASSERT_TRUE(FreeLibrary(library));
    ASSERT_FALSE(GetModuleHandleA(QUARN_THREAD_VARIABLES_MODULE));
}

// This thread outlives every load, so it never reaches the library's thread end: the unload must give
// back what its block keeps on the heap.
TEST(EmulatedThreadStorage, GivesBackAtUnloadWhatALiveThreadKeepsOnTheHeap) {
    constexpr int kRounds = 100;
    // Far less than the variable's kilobyte a load.
    constexpr int64_t kHeapBytesTheLoaderKeeps = 16 * 1024;

    loadTouchAndUnload();
    const int64_t busyAfterFirst = Kestrova::Quarn::countBusyHeapBytes();
    for (int round = 2; round <= kRounds && !HasFatalFailure(); ++round)
        loadTouchAndUnload();
    EXPECT_LE(Kestrova::Quarn::countBusyHeapBytes() - busyAfterFirst, kHeapBytesTheLoaderKeeps);
}

} // namespace
