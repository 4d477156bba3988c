// What Windows itself says of our threads.
#include "thread/audio_thread_factory.h"
#include "thread/watched_system.h"

#include <bit>
#include <cstdlib>

#include <windows.h>

namespace Kestrova::Thread {
namespace {

using WindowsThread = WatchedSystem;
using WindowsThreadDeathTest = WatchedSystem;

std::wstring currentDescription() {
    const auto getDescription = std::bit_cast<HRESULT(WINAPI*)(HANDLE, wchar_t**)>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription"));
    wchar_t* text = nullptr;
    const std::wstring description = SUCCEEDED(getDescription(GetCurrentThread(), &text)) ? text : L"";
    LocalFree(text);
    return description;
}

int faultingCallback() {
    int* volatile nowhere = nullptr;
    return *nowhere;
}

DWORD codeOf(void* information) {
    return static_cast<EXCEPTION_POINTERS*>(information)->ExceptionRecord->ExceptionCode;
}

TEST_F(WindowsThread, HasItsDescriptionPriorityAndAffinity) {
    const GroupAffinity everywhere = currentAffinity();
    const GroupAffinity wanted{everywhere.group, std::bit_floor(everywhere.mask)};
    std::wstring description;
    int priority = 0;
    GROUP_AFFINITY affinity{};
    const auto look = [&] {
        description = currentDescription();
        priority = GetThreadPriority(GetCurrentThread());
        return GetThreadGroupAffinity(GetCurrentThread(), &affinity);
    };
    AudioThreadFactory::create({.name = "Fl\xC3\xBCgel",
                                .priority = AudioPriority::critical,
                                .callback = look,
                                .constraintsFactory =
                                    [&] {
                                        return Constraints{true, wanted};
                                    }})
        ->trigger();

    EXPECT_EQ(description, L"Fl\u00FCgel");
    EXPECT_EQ(priority, THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ((GroupAffinity{affinity.Group, affinity.Mask}), wanted);
}

TEST_F(WindowsThread, CanBeDestroyedAfterItsHookHasEndedIt) {
    const auto endThread = [this](void* information) -> int {
        journal.note(codeOf(information) == EXCEPTION_ACCESS_VIOLATION ? "fault" : "other");
        ExitThread(0);
    };
    auto thread = createThread(
        {.name = "worker", .callback = faultingCallback, .initializer = {.threadHook = endThread}});
    EXPECT_TRUE(thread->trigger());
    EXPECT_FALSE(thread->trigger());
    thread.reset();
    EXPECT_EQ(journal.take(), "fault");
}

void faultOnAThread() {
    static void* shownToHook = nullptr;
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* information) -> LONG {
        const bool isTheSame = information->ExceptionRecord->ExceptionAddress == shownToHook;
        std::_Exit(isTheSame && codeOf(information) == EXCEPTION_ACCESS_VIOLATION ? kExpectedExit : 1);
    });
    const auto hook = [](void* information) {
        shownToHook = static_cast<EXCEPTION_POINTERS*>(information)->ExceptionRecord->ExceptionAddress;
        return EXCEPTION_EXECUTE_HANDLER;
    };
    createThread({.name = "worker", .callback = faultingCallback, .initializer = {.threadHook = hook}})
        ->trigger();
}

TEST_F(WindowsThreadDeathTest, ShowsItsHookAnAccessViolationAndPassesItOn) {
    EXPECT_EXIT(faultOnAThread(), testing::ExitedWithCode(kExpectedExit), "");
}

} // namespace
} // namespace Kestrova::Thread
