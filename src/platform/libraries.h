// Loading libraries at run time. Any thread may call these.
#pragma once

#include <string>

namespace Kestrova::Platform {

struct Library;

/// Loads a library, which then stays loaded for the life of the process. Null when the file is
/// missing or is no library; the user is shown no dialog about that.
///
/// A library's initialisation runs once, in this process. On Windows a library whose initialisation
/// throws is not loaded: the system undoes the load, and tries afresh at the next call. On Linux that
/// exception leaves the system's loader locked for every other thread, for good, and nothing can unlock
/// it: there the process ends at once (abort), after one line on standard error that names the library's
/// file, rather than hang at the next load on another thread.
Library* loadLibrary(const std::u16string& path);

/// The address of what a library exports under `name`, or null.
void* findExport(Library* library, const char* name);

} // namespace Kestrova::Platform
