#include "platform/device_events.h"

#include <mutex>

#include <windows.h>

namespace Kestrova::Platform {
namespace {

constexpr wchar_t kWindowName[] = L"MessageWindow";

/// Held while a receiver is called, and while a window or its class is made or taken down.
std::recursive_mutex windowLock;
bool classIsOurs = false;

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
        // Only its own thread can destroy a window.
        if (GetWindowThreadProcessId(handle, nullptr) == GetCurrentThreadId())
            DestroyWindow(handle);
        else
            PostMessageW(handle, WM_CLOSE, 0, 0);
    }
    // The system refuses this while the class has a window left.
    if (classIsOurs && UnregisterClassW(kWindowName, nullptr))
        classIsOurs = false;
}

void DeviceEventWindow::subscribe(const Uid& interfaceClass) {
    DeviceInterfaceRecord filter{{sizeof filter, DeviceInterfaceRecord::kDeviceType, 0}, interfaceClass, {}};
    if (window)
        subscription = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

} // namespace Kestrova::Platform
