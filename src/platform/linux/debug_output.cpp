/*
 * Writes debug text to standard error, adding no line break.
 */
#include "platform/debug_output.h"

#include <cstdio>

namespace Kestrova::Platform {

void writeDebugOutput(const char* text) {
    std::fputs(text, stderr);
}

} // namespace Kestrova::Platform
