// The system's component object model: its per-thread set-up, and making objects of registered classes.
#pragma once

#include <quarn/unknown.h>

namespace Kestrova::Platform {

/// Initialises COM on the calling thread, as a single-threaded apartment. Calls nest: each one that
/// answers true is owed one `uninitializeCom` on the same thread. False when the thread has chosen
/// another kind of apartment already, or when the system refuses.
bool initializeCom();
void uninitializeCom();

/// What a registered in-process class makes its objects with. It lies in the class's library, so each
/// call below that leads into it may throw; the caller guards them. An object is made in these steps,
/// so that the caller can let go of the factory whatever its creation does. The system's own one-call
/// creation would leave the factory behind when the creation throws.
struct ComClassFactory;

/// The factory of a registered class, with one reference for the caller, or null. COM must be
/// initialised on the calling thread.
///
/// The class's library stays loaded for the life of the process: uninitialising COM would otherwise
/// unload it under whatever its objects have handed out.
ComClassFactory* getComClassFactory(const Uid& classId);

/// A new object's interface `interfaceId`, with one reference for the caller, or null.
void* createComInstance(ComClassFactory* factory, const Uid& interfaceId);

/// Lets go of the caller's reference.
void releaseComClassFactory(ComClassFactory* factory);

} // namespace Kestrova::Platform
