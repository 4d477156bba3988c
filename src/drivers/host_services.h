// The host's services, for those in the library that are not handed its context.
#pragma once

#include "base/ptr.h"

#include <quarn/host.h>

namespace Kestrova::Quarn {

/// A new object from the host; null without a factory, or when it refuses.
template <class Interface>
[[nodiscard]] FPtr<Interface> createHostObject(IHostObjectFactory* factory) {
    void* object = nullptr;
    if (!factory || factory->createObject(&Interface::iid, &object) != kResultOk)
        return {};
    return owned(static_cast<Interface*>(object));
}

/// What the device manager keeps of its host from `initialize` to `terminate`, process-wide.
///
/// Any thread but an audio thread may call these. A service may be null at any time, and its reader
/// then does without. Each setter takes a reference of its own and releases the one it replaces.
class HostServices {
public:
    static FPtr<IHostObjectFactory> objectFactory();
    static FPtr<IHostTimerService> timerService();

    /// A new object from `objectFactory`, or null.
    template <class Interface>
    [[nodiscard]] static FPtr<Interface> create() {
        return createHostObject<Interface>(objectFactory().get());
    }

    static void setObjectFactory(FPtr<IHostObjectFactory> factory);
    static void setTimerService(FPtr<IHostTimerService> service);
    /// Releases the timer service, then the object factory.
    static void clear();

    /// Keeps the host's factory alive beyond `clear`, until the library is taken down. Nobody reads it.
    static void setRetainedObjectFactory(FPtr<IHostObjectFactory> factory);
};

} // namespace Kestrova::Quarn
