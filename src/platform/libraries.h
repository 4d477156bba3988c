// Loading libraries at run time. Any thread may call these.
#pragma once

#include <string>

namespace Kestrova::Platform {

struct Library;

/// Loads a library, which then stays loaded for the life of the process. Null when the file is
/// missing or is no library; the user is shown no dialog about that.
Library* loadLibrary(const std::u16string& path);

/// The address of what a library exports under `name`, or null.
void* findExport(Library* library, const char* name);

} // namespace Kestrova::Platform
