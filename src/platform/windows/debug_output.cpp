/*
 * Hands the text to the system's ANSI debug output call.
 */
#include "platform/debug_output.h"

#include <windows.h>

namespace Kestrova::Platform {

void writeDebugOutput(const char* text) {
    OutputDebugStringA(text);
}

} // namespace Kestrova::Platform
