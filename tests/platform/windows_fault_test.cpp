// Only Windows shows faults to an exception filter.
#include "platform/exception_filter.h"

#include <gtest/gtest.h>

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
/// leaves.
[[gnu::noinline]] uint32_t exhaustStack(void* depth) {
    constexpr ptrdiff_t kHandlingRoom = 16 * 1024;
    const auto level = reinterpret_cast<uintptr_t>(depth);
    if (level == UINTPTR_MAX)
        return 0;
    volatile char frame[512];
    frame[0] = 1;
    static_cast<volatile char*>(__builtin_frame_address(0))[-kHandlingRoom] = 1;
    return exhaustStack(reinterpret_cast<void*>(level + 1)) + frame[0];
}

TEST(ExceptionFilter, HandlesAStackOverflowTwiceOnOneThread) {
    const auto onlyOverflows = [](void* information, void*) {
        const DWORD code = static_cast<EXCEPTION_POINTERS*>(information)->ExceptionRecord->ExceptionCode;
        return code == EXCEPTION_STACK_OVERFLOW ? FilterDecision::handle : FilterDecision::continueSearch;
    };
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(callWithExceptionFilter(exhaustStack, onlyOverflows, nullptr), 0u) << round;
}

} // namespace
} // namespace Kestrova::Platform
