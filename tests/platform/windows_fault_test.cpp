// Only Windows shows faults to an exception filter.
#include "platform/exception_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include <windows.h>

namespace Kestrova::Platform {
namespace {

uint32_t readWord(void* address) {
    return *static_cast<volatile uint32_t*>(address) + 7;
}

TEST(ExceptionFilter, AbandonsOrResumesAFunctionThatFaults) {
    void* page = VirtualAlloc(nullptr, 1, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_NE(page, nullptr);

    const auto abandon = [](void*, void*) { return FilterDecision::handle; };
    EXPECT_EQ(callWithExceptionFilter(readWord, abandon, page), 0u);

    const auto mend = [](void*, void* address) {
        DWORD before = 0;
        VirtualProtect(address, 1, PAGE_READONLY, &before);
        return FilterDecision::continueExecution;
    };
    EXPECT_EQ(callWithExceptionFilter(readWord, mend, page), 7u);
    VirtualFree(page, 0, MEM_RELEASE);
}

/// Recurses until the stack runs out, long before the depth could reach its end. The frame is used after
/// the call, so no call can become a jump. Each frame touches the stack well below itself, so that the
/// overflow comes while there is still room to handle it: Wine needs more than the one page that Windows
/// leaves. It touches every page down to there in order, as a function's stack probe does: the guard page
/// moves down one page at each touch, and an access that skipped it would land beyond it as an access
/// violation. After `_resetstkoflw` Wine puts the guard where the stack then is, far above its end.
[[gnu::noinline]] uint32_t exhaustStack(void* depth) {
    constexpr ptrdiff_t kPage = 4096;
    constexpr ptrdiff_t kHandlingRoom = 16 * 1024;
    const auto level = reinterpret_cast<uintptr_t>(depth);
    if (level == UINTPTR_MAX)
        return 0;
    volatile char frame[512];
    frame[0] = 1;
    auto* const here = static_cast<volatile char*>(__builtin_frame_address(0));
    for (ptrdiff_t below = kPage; below <= kHandlingRoom; below += kPage)
        here[-below] = 1;
    return exhaustStack(reinterpret_cast<void*>(level + 1)) + frame[0];
}

/// What the filter of one guarded call saw, in order. It runs on what is left of the stack, and keeps to
/// a fixed array there.
struct SeenCodes {
    std::array<DWORD, 4> codes{};
    size_t count = 0;

    static FilterDecision handleAll(void* information, void* context) {
        auto& seen = *static_cast<SeenCodes*>(context);
        if (seen.count < seen.codes.size())
            seen.codes[seen.count] =
                static_cast<EXCEPTION_POINTERS*>(information)->ExceptionRecord->ExceptionCode;
        ++seen.count;
        return FilterDecision::handle;
    }
};

// The filter handles whatever it sees, so that no exception goes on to the process's last handler, and a
// wrong one fails here instead of in a debugger that the system may start. Should one get there all the
// same, the run ends with that said.
TEST(ExceptionFilter, HandlesAStackOverflowTwiceOnOneThread) {
    const LPTOP_LEVEL_EXCEPTION_FILTER former =
        SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* information) -> LONG {
            std::fprintf(stderr, "exception %#lx went on to the unhandled-exception filter\n",
                         information->ExceptionRecord->ExceptionCode);
            std::_Exit(3);
        });
    for (int round = 0; round < 2; ++round) {
        SeenCodes seen;
        EXPECT_EQ(callWithExceptionFilter(exhaustStack, SeenCodes::handleAll, &seen), 0u) << round;
        EXPECT_EQ(seen.count, 1u) << round;
        EXPECT_EQ(seen.codes[0], static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW))
            << std::hex << seen.codes[0] << " in round " << round;
    }
    SetUnhandledExceptionFilter(former);
}

} // namespace
} // namespace Kestrova::Platform
