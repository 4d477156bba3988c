// The device manager: opens a device, runs the client's callback on it, and reports what changes.
//
// The host may call from any of its threads; one lock keeps the calls and the timer's work apart. It
// is held while a message is delivered, so a listener may call back but must not wait for another
// thread that does. The process callback may make queries. It must change nothing, for a stop that
// holds the lock is waiting for it. Operations marked "any thread" never wait.
#pragma once

#include <quarn/device.h>
#include <quarn/host.h>
#include <quarn/plugin_factory.h>

#include <cstddef>
#include <cstdint>

namespace Kestrova::Quarn {

// The messages. Each is an `IHostAttributeMessage`; "with the index" means with `kDeviceIndex`.

/// The driver changed its rate, or came back from a reset at another, and the manager followed.
inline constexpr char kSampleRateChanged[] = "sampleRateChanged";
/// The driver changed to a rate that it does not support, and was set back.
inline constexpr char kSampleRateChangeRejected[] = "sampleRateChangeRejected";
/// A start is about to run another block size or alignment than the one before. No block runs yet.
inline constexpr char kBlockSizeChanged[] = "blockSizeChanged";
/// The stream of samples was broken and is aligned anew. With the index.
inline constexpr char kResyncRequested[] = "resyncRequested";
/// `IDevice::getLatencies` has new values. With the index.
inline constexpr char kLatencyChanged[] = "latencyChanged";
/// Input was lost. With the index.
inline constexpr char kDropoutDetected[] = "dropoutDetected";
/// Output came too late. With the index, unless it was the manager that timed the block.
inline constexpr char kOverloadDetected[] = "overloadDetected";
/// The driver was reopened at its own request; the ports may have changed. With the index.
inline constexpr char kDeviceWasReset[] = "deviceWasReset";
/// The driver was reopened, but would not run again. With the index.
inline constexpr char kDeviceRestartFailed[] = "deviceRestartFailed";
/// The driver is gone and the device has left the list. With `kDevicePointer`; it comes through the
/// host's `IHostMessageDispatcher`.
inline constexpr char kDeviceWasRemoved[] = "deviceWasRemoved";
/// The manager stopped by itself. With `kReason`.
inline constexpr char kQuarnStopped[] = "quarnStopped";

/// Integer: the device's position in the manager's list.
inline constexpr char kDeviceIndex[] = "deviceIndex";
/// Pointer: the device's `IUnknown`, without a reference. Compare it; do not call it.
inline constexpr char kDevicePointer[] = "devicePointer";
/// Text: why the manager stopped.
inline constexpr char kReason[] = "reason";
/// Ten blocks in a row left a single processor no time for anything else.
inline constexpr char16_t kProcessingOverloads[] = u"processingOverloads";

/// The devices of one block. Any thread may read it.
class IProcessingList : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3);

    virtual int32_t count() = 0;
    /// Borrowed; null outside the list. Ask it for `IDevice`.
    virtual IUnknown* at(int32_t index) = 0;
    /// The manager builds a list with these two. Nothing guards a list that blocks are using.
    virtual void add(IUnknown* device) = 0;
    virtual void remove(IUnknown* device) = 0;

protected:
    ~IProcessingList() = default;
};

/// Implemented by the client: its work on one block of audio.
class IProcessCallback : public IUnknown {
public:
    /// Called once per block on the processing thread. Must not block or allocate.
    /// `systemTimeNs` is the driver's time stamp. `blockPosition` counts frames from the start, and
    /// leaps over blocks that were missed. `devices` is borrowed and valid until the call returns.
    virtual void process(int64_t systemTimeNs, int64_t blockPosition, IProcessingList* devices) = 0;

protected:
    ~IProcessCallback() = default;
};

/// `initialize` binds it to the host and loads the driver manager through the host's component loader.
/// `terminate` closes the device and undoes that.
class IDeviceManager : public IPluginComponent {
public:
    static constexpr Uid iid = Uid::fromWords(0x293DA2ED, 0xD9194CF6, 0x8715E14C, 0x7F006160);

    /// Applies the queued port activations, lays out the block and fades in over 5 ms. Refused without a
    /// device, when the driver will not run, and when a listener stops or closes in the meantime.
    /// Throws when memory or the thread cannot be had.
    virtual Result start() = 0;
    /// Fades out over 5 ms unless `immediate`. It is stopped afterwards, whatever the driver answered.
    virtual Result stop(bool immediate) = 0;
    /// Any thread.
    virtual bool isRunning() = 0;
    /// True stops and lets go of the driver; false reopens it for the same device and starts.
    virtual Result setSuspended(bool suspend) = 0;

    virtual int32_t getDriverCount() = 0;
    /// The texts belong to the library. Null outside the list.
    virtual const char16_t* getDriverName(int32_t index) = 0;
    virtual const char* getDriverId(int32_t index) = 0;

    /// Opens a driver and takes over its sample rate. Null while a device is open, and when the driver
    /// cannot be opened; one that refuses says why in `errorText`, which may be null. The device is
    /// borrowed, and the timer drops it when its driver vanishes: add a reference to keep it.
    virtual IDevice* createDevice(const char* driverId, IStringResult* errorText) = 0;
    /// Reopens the driver, and starts again if it was running.
    virtual Result resetDevice(IDevice* device) = 0;
    virtual Result closeDevice(IDevice* device) = 0;
    /// 0 or 1.
    virtual int32_t getDeviceCount() = 0;
    /// Borrowed; null outside the list.
    virtual IDevice* getDevice(int32_t index) = 0;
    /// Carries out `IPort::setActive` now; a running device fades out and in again for it.
    virtual Result applyPortActivations() = 0;

    // Monitoring, inside the audio interface. Both ports must be monitor-enabled and of one device.
    virtual bool canMonitor(IPort* input, IPort* output) = 0;
    /// Queues a route for `applyMonitoring`.
    virtual Result setMonitorGain(IPort* input, IPort* output, float gain) = 0;
    /// Sends the queued routes; refused when there are none. `*result` is the answer of the driver's
    /// extension, or 0.
    virtual Result applyMonitoring(int64_t* result) = 0;
    /// `info` goes to the driver's extension unread.
    virtual Result queryMonitor(IPort* input, IPort* output, void* info) = 0;

    /// Kept without a reference. A block in progress may still call the former one. Any thread.
    virtual Result setProcessCallback(IProcessCallback* callback) = 0;
    /// The byte alignment of the sample buffers: a positive multiple of 16, and 16 at first. Refused
    /// while running.
    virtual Result setBufferAlignment(int32_t alignment) = 0;
    /// Kept without a reference; it also gets the driver manager's messages.
    virtual Result setMessageListener(IMessageListener* listener) = 0;

    /// Frames per block: the driver's preferred buffer size, and 0 before the first start. Any thread.
    virtual int32_t getBlockSize() = 0;
    virtual bool isSampleRateSupported(double rate) = 0;
    /// Any thread.
    virtual double getSampleRate() = 0;
    virtual Result setSampleRate(double rate) = 0;

protected:
    ~IDeviceManager() = default;
};

struct DeviceManagerSetup {
    Precision precision = Precision::notSet;
    uint32_t reserved = 0;
    /// Optional. Called on the processing thread, with the system's exception information, when an
    /// exception is about to leave it. The answer is not used.
    int64_t (*threadHook)(void* exceptionInformation) = nullptr;
};
static_assert(sizeof(DeviceManagerSetup) == 16 && offsetof(DeviceManagerSetup, reserved) == 4 &&
              offsetof(DeviceManagerSetup, threadHook) == 8);

/// The class `kDeviceManagerFactoryCid`. It needs no `initialize`.
class IDeviceManagerFactory : public IPluginComponent {
public:
    static constexpr Uid iid = Uid::fromWords(0xB72C0C04, 0x1D37434C, 0xA73BDD0F, 0x08F6B4A5);

    /// Answers the one device manager of the process, with one reference for the caller. Throws a
    /// plain text when the precision is not set, or when a manager exists already.
    virtual IDeviceManager* createDeviceManager(const DeviceManagerSetup* setup) = 0;

protected:
    ~IDeviceManagerFactory() = default;
};

} // namespace Kestrova::Quarn
