// Loading libraries at run time. Any thread may call these.
#pragma once

#include <string>

namespace Kestrova::Platform {

struct Library;

/// Loads a library, which then stays loaded for the life of the process. Null when the file is
/// missing or is no library; the user is shown no dialog about that.
///
/// A library whose initialisation throws is not loaded. Windows undoes such a load by itself, and tries
/// afresh at the next call. Linux would keep the library half made and hand it out again as if whole, so
/// there it is null from then on, for the life of the process. Also, a throw out of the loader would leave
/// the loader locked for every other thread, for good: so on Linux a library that is not loaded yet is
/// first initialised in a short-lived copy of the process, and loaded here only when it did not throw
/// there, to be initialised once more. A copy that has not ended after 10 s (it may wait for a lock that
/// another thread held when it was made) is ended, and tells nothing. Should the library throw only
/// here, the exception goes on to the caller, and the loader stays locked for the other threads.
Library* loadLibrary(const std::u16string& path);

/// The address of what a library exports under `name`, or null.
void* findExport(Library* library, const char* name);

} // namespace Kestrova::Platform
