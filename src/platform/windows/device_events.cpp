#include "platform/device_events.h"

#include "platform/sync.h"

#include <mutex>
#include <string_view>
#include <vector>

#include <windows.h>

namespace Kestrova::Platform {
namespace {

constexpr wchar_t kWindowName[] = L"MessageWindow";

/// Held while a receiver is called, and while a window or its class is made or taken down. The threads
/// library's own recursive lock would stay on the heap when the library is unloaded.
RecursiveLock windowLock;
bool classIsOurs = false;
/// Windows that another thread than their own has ended: only their own thread can destroy them.
std::vector<HWND> closing;

/// Whether `window` is still one that this library has ended, and no other that took its handle.
bool isEnded(HWND window) {
    wchar_t name[std::size(kWindowName) + 1] = {};
    return IsWindow(window) && GetClassNameW(window, name, std::size(name)) &&
           name == std::wstring_view(kWindowName) && GetWindowLongPtrW(window, GWLP_USERDATA) == 0;
}

/// Destroys the ended windows of this thread, forgets those that are gone, and unregisters the class
/// once it has no window left, which the system alone can tell.
void tidyUp() {
    std::erase_if(closing, [](HWND window) {
        if (!isEnded(window))
            return true;
        if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
            return false;
        DestroyWindow(window);
        return true;
    });
    if (classIsOurs && UnregisterClassW(kWindowName, nullptr))
        classIsOurs = false;
}

LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_DEVICECHANGE)
        return DefWindowProcW(window, message, wParam, lParam);

    const std::lock_guard guard(windowLock);
    auto* receiver = reinterpret_cast<DeviceEventReceiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!receiver)
        return FALSE;
    receiver->onDeviceChange(wParam, reinterpret_cast<const void*>(lParam));
    return TRUE;
}

void connect(HWND window, WNDPROC procedure, DeviceEventReceiver* receiver) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(receiver));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

} // namespace

DeviceEventWindow::DeviceEventWindow(DeviceEventReceiver& receiver) {
    const std::lock_guard guard(windowLock);
    tidyUp();

    // Our procedure goes to the window, not to its class, which can outlive this library.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kWindowName;
    if (RegisterClassW(&windowClass))
        classIsOurs = true;

    window = CreateWindowW(kWindowName, kWindowName, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window)
        connect(static_cast<HWND>(window), messageWindowProc, &receiver);
}

DeviceEventWindow::~DeviceEventWindow() {
    if (subscription)
        UnregisterDeviceNotification(subscription);

    const std::lock_guard guard(windowLock);
    if (const auto handle = static_cast<HWND>(window)) {
        connect(handle, DefWindowProcW, nullptr);
        closing.push_back(handle);
        // Only its own thread can destroy a window, and the default procedure does so on this message.
        if (GetWindowThreadProcessId(handle, nullptr) != GetCurrentThreadId())
            PostMessageW(handle, WM_CLOSE, 0, 0);
    }
    tidyUp();
}

void DeviceEventWindow::endAll() {
    const std::lock_guard guard(windowLock);
    tidyUp();
}

void DeviceEventWindow::subscribe(const Uid& interfaceClass) {
    DeviceInterfaceRecord filter{{sizeof filter, DeviceInterfaceRecord::kDeviceType, 0}, interfaceClass, {}};
    if (window)
        subscription = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

} // namespace Kestrova::Platform
