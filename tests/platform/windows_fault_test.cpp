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

} // namespace
} // namespace Kestrova::Platform
