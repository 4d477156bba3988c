/*
 * Sends a device-change record to this process's message-only windows of one class and title,
 * skipping those of other processes, and counts the windows that answer TRUE.
 */
#include "drivers/device_events.h"

#include <windows.h>

namespace Kestrova::Quarn {

int sendDeviceRecord(uintptr_t event, const void* record) {
    int taken = 0;
    for (HWND window = nullptr;
         (window = FindWindowExW(HWND_MESSAGE, window, L"MessageWindow", L"MessageWindow"));) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            taken += SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record)) == TRUE;
    }
    return taken;
}

} // namespace Kestrova::Quarn
