// The class "Oksa Manager": it lists the installed drivers, opens them and closes them.
#pragma once

#include <quarn/driver.h>
#include <quarn/host.h>
#include <quarn/plugin_factory.h>

#include <cstdint>

namespace Kestrova {
class IStringResult;
}

namespace Kestrova::Quarn {

/// An `IHostMessage`: an audio device was plugged in, and the driver list has been read again.
inline constexpr char kMessageRegisteredDeviceArrived[] = "registeredDeviceArrived";
/// An `IHostMessage`: `IOksaManager::notifyMmcssActivated` was called.
inline constexpr char kMessageMmcssProAudioActivated[] = "mmcssProAudioActivated";

/// The driver manager. Any of the host's threads may call it, but no audio thread.
///
/// `initialize` needs a context with `ISystemHandleProvider` and `IHostObjectFactory`, and finds the
/// drivers. Call `terminate` on the same thread: devices are only seen to arrive while that thread
/// dispatches its window messages. An arrival renumbers the drivers; their ids stay.
class IOksaManager : public IPluginComponent {
public:
    static constexpr Uid iid = Uid::fromWords(0x5996D8EC, 0x01084250, 0x816CE7E2, 0xCC5B559B);

    virtual int32_t countDrivers() = 0;
    /// The name to show, or null for an index without a driver. Valid until the last `ExitDll`.
    virtual const char16_t* getDriverName(int32_t index) = 0;
    /// The id to store, or null for an index without a driver. Valid until the last `ExitDll`.
    virtual const char* getDriverId(int32_t index) = 0;
    /// The index of the first driver with exactly this id, or -1.
    virtual int32_t findDriver(const char* id) = 0;
    /// Creates and initialises a driver. Answers it with one reference, which the caller gives back
    /// with `closeDriver`, or null. A driver that refuses says why in `errorText`, which may be null.
    virtual IOksaDriver* openDriver(int32_t index, IStringResult* errorText) = 0;
    /// Takes over the caller's reference. Answers `kResultFalse` for null.
    virtual Result closeDriver(IOksaDriver* driver) = 0;
    /// Keeps `listener` without a reference, and calls it on the timer thread. Null clears it.
    virtual Result setListener(IMessageListener* listener) = 0;
    /// Has the next tick of the timer send `kMessageMmcssProAudioActivated`.
    virtual void notifyMmcssActivated() = 0;

protected:
    ~IOksaManager() = default;
};

} // namespace Kestrova::Quarn
