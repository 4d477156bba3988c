// The system's component object model: its per-thread set-up, and making in-process objects.
#pragma once

#include <quarn/unknown.h>

namespace Kestrova::Platform {

/// Initialises COM on the calling thread, as a single-threaded apartment. Calls nest: each one that
/// answers true is owed one `uninitializeCom` on the same thread. False when the thread has chosen
/// another kind of apartment already, or when the system refuses.
bool initializeCom();
void uninitializeCom();

/// Makes an object of a registered in-process class. Answers its interface `interfaceId` with one
/// reference for the caller, or null. COM must be initialised on the calling thread.
///
/// The class's library stays loaded for the life of the process: uninitialising COM would otherwise
/// unload it under whatever its objects have handed out.
void* createComObject(const Uid& classId, const Uid& interfaceId);

} // namespace Kestrova::Platform
