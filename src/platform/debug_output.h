#pragma once

namespace Kestrova::Platform {

/// Sends `text` to the debugger; on Linux, to the standard error stream. Not for audio threads.
void writeDebugOutput(const char* text);

} // namespace Kestrova::Platform
