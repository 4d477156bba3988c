// What only the real system can show.
#include "drivers/com_hold.h"
#include "drivers/guarded.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <thread>

#include <objbase.h>

namespace Kestrova::Quarn {
namespace {

TEST(Guarded, EndsAnExceptionOfAnotherCompiler) {
    constexpr DWORD kForeignCppException = 0xE06D7363;
    EXPECT_FALSE(guardedAnswer([] {
        // Raised without arguments, the exception carries no C++ object that a typed handler could
        // match. The guard must still turn it into the answer false.
        RaiseException(kForeignCppException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return true;
    }));
}

TEST(ComHold, LeavesAnApartmentOfAnotherKindAlone) {
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        { const ComHold refused; }
        // S_FALSE says that the thread is still initialised, so the refused hold did not undo what
        // it had not done; otherwise this would be S_OK. Both successful calls then need their own
        // `CoUninitialize`.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(Registry, ReadsATextWithinTheBytesThatWereStored) {
    // The process id keeps test runs at the same time out of each other's keys.
    const std::wstring key = L"SOFTWARE\\Quarn test " + std::to_wstring(GetCurrentProcessId());
    const struct {
        DWORD bytes;
        std::u16string text;
    } cases[] = {{0, u""}, {4, u"ab"}, {5, u"ab"}, {6, u"abc"}, {10, u"abc"}};
    // A unit has two bytes. Five bytes hold "ab" and half a unit, which is dropped; six hold "abc"
    // without a terminator; ten reach past the zero, where the text must end.
    for (const auto& [bytes, text] : cases) {
        // As a binary value, because the system would give a text value its terminator.
        ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Value", REG_BINARY, L"abc\0d", bytes),
                  ERROR_SUCCESS);
        EXPECT_EQ(Platform::readRegistryText(Platform::RegistryRoot::localMachine, {key.begin(), key.end()},
                                             u"Value"),
                  text)
            << bytes;
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
}

} // namespace
} // namespace Kestrova::Quarn
