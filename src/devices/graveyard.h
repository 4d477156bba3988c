// The last release of what an audio thread may hold.
#pragma once

#include "base/object.h"

namespace Kestrova::Quarn {

/// A counted object that the client may hold on an audio thread, and so may let go of last there: a
/// device, a port, a processing list. The driver's thread may drop a device's old list too.
///
/// Its last release destroys it at once only where that cannot hold up the audio. Never on the driver's
/// thread in a buffer switch or on the processing thread (the threads that `AudioThreadMark` marks):
/// a destructor takes the control lock, frees memory, and calls the host and the driver. Nor on any
/// other thread while someone else holds the control lock, for that holder may be waiting for the audio
/// threads, and they for the releasing thread, as a process callback may wait for a helper of its own.
/// Otherwise the object goes to the graveyard. That is a compare-and-swap on a link in the object
/// itself: it takes no lock, waits for nothing and allocates nothing.
///
/// A buried object is gone for the client, but the links that are not counted still lead to it: a port
/// still names its device until the device is destroyed.
class AudioSafeObject : public FObject {
public:
    AudioSafeObject() = default;
    /// The link belongs to the object, as the count does.
    AudioSafeObject(const AudioSafeObject& other) : FObject(other) {}
    AudioSafeObject& operator=(const AudioSafeObject&) { return *this; }

    uint32_t release() override;

protected:
    /// For a `release` of its own that has dropped the last reference with `dropReference`.
    void endLife();

private:
    friend class Graveyard;

    AudioSafeObject* nextInGraveyard = nullptr; ///< Written by the burying thread, before the push.
};

/// Where buried objects wait for a host or timer thread.
///
/// It is emptied under the control lock by every tick of the manager, at the end of `stop`,
/// `closeDevice` and `terminate`, when the manager is destroyed, and by the last `ExitDll`. So nothing
/// that an audio thread let go of outlives the stream, the device or the library.
class Graveyard {
public:
    /// On a thread that may take the control lock. Destroys every buried object, and then also what was
    /// buried meanwhile.
    static void clear();

private:
    friend class AudioSafeObject;

    /// Any thread.
    static void bury(AudioSafeObject& object);
};

} // namespace Kestrova::Quarn
