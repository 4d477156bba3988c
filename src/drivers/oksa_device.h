#pragma once

#include "base/array.h"
#include "base/object.h"
#include "base/ptr.h"
#include "drivers/oksa_channel.h"
#include "drivers/oksa_driver_listener.h"
#include "drivers/texts.h"

#include <quarn/driver.h>
#include <quarn/driver_extensions.h>
#include <quarn/driver_manager.h>

#include <array>
#include <atomic>
#include <optional>
#include <span>
#include <vector>

namespace Kestrova {
class FString;
}

namespace Kestrova::Quarn {

class Device;

/// One opened driver: what it can do, its channels, and every operation that the device layer needs.
///
/// Nothing here takes a lock. One thread at a time may create buffers, start and stop. What only
/// reads a field is for any thread at any time, and neither waits nor allocates; what asks the driver is
/// as safe to share as the driver makes it. A failure answers false, -1, 0 or null, and so does every
/// operation of a wrapper without a driver.
///
/// Every call into the driver, its optional interfaces and its handles is guarded: an exception from
/// any compiler, or on Windows a fault, counts as that call's failing answer and goes no further. A
/// channel query that throws ends the channels there, a `createBuffers` that throws leaves no buffers,
/// a position that throws leaves its buffer silent, and an `outputReady` that throws is ignored.
///
/// A count that the driver gives is believed only as far as the driver backs it, and never beyond a
/// bound that no real device comes near. The channels of each direction end at the first that the
/// driver cannot describe, and at `kMostChannels`. Group names are read for at most `kMostGroups`
/// groups; a channel of a later group has no group name. At most `kOksaMaxClockSources` clock sources
/// are read. A preferred buffer size above `kLargestBufferSize` counts as none, so such a driver
/// cannot create buffers.
class OksaDevice : public FObject {
public:
    using Channels = FArray<FPtr<OksaChannel>>;

    /// So many wrappers at a time can hear their drivers. A further one cannot create buffers.
    static constexpr int32_t kMaxInstances = 10;
    static constexpr double kDefaultSampleRate = 44100.0;
    /// The bounds of what a driver counts: the largest devices have some hundreds of channels, and
    /// buffers of some thousands of frames.
    static constexpr int32_t kMostChannels = 4096; ///< In each direction.
    static constexpr int32_t kMostGroups = 4096;
    static constexpr int32_t kLargestBufferSize = 1 << 20;

    /// Takes over the caller's reference to `driver`, and gives it back to `manager` in the end, also
    /// when the driver throws out of this constructor. Each argument may be null.
    OksaDevice(IOksaDriver* driver, const char* driverId, IOksaManager* manager);
    ~OksaDevice() override;

    /// Neither link is counted. A callback that is under way may still use the old one.
    void setListener(IOksaDriverListener* newListener) { listener = newListener; }
    void setOwner(Device* newOwner) { owner = newOwner; }
    Device* getOwner() const { return owner; }

    // What the driver said when it was opened

    const DualText& getDriverName() const { return driverName; }
    const DualText& getDriverId() const { return driverId; }
    /// The driver's preferred size in samples; 0 when it gave none.
    int32_t getBufferSize() const { return bufferSize; }
    /// The index of this wrapper's callback set, or -1.
    int32_t getInstanceSlot() const { return instanceSlot; }
    bool isOutputReadySupported() const { return outputReadySupported; }
    bool isTimeCodeSupported() const { return timeCodeSupported; }
    bool isOverloadReportSupported() const { return overloadReportSupported; }
    bool hasRelaxedTimestampCheck() const { return relaxedTimestampCheck; }
    bool hasRatioControl() const { return static_cast<bool>(ratioControl); }

    // Channels, in the order of their numbers. The pointers are borrowed from the wrapper.

    const Channels& getInputs() const { return inputs; }
    const Channels& getOutputs() const { return outputs; }
    OksaChannel* getInputChannel(int32_t index) const { return inputs.at(index).get(); }
    OksaChannel* getOutputChannel(int32_t index) const { return outputs.at(index).get(); }
    /// The first channel with exactly this 8-bit name.
    OksaChannel* findInputChannel(const char* name) const;
    OksaChannel* findOutputChannel(const char* name) const;
    /// When any two have the same name, all get their position appended: "In - 1", "In - 2", "Out - 3".
    static void makeChannelNamesUnique(const Channels& channels);

    // Buffers and running

    bool hasBuffers() const { return buffersCreated; }
    /// True from just before the driver's `start` is called until its `stop` has returned.
    bool isStarted() const { return started; }
    /// Has the driver make buffers for the active channels, in place of any it has. A running driver is
    /// stopped for that and started again; when it then refuses, the buffers stay and the answer is false.
    bool createBuffers();
    /// Stops the driver first.
    void disposeBuffers();
    /// Begins with silence in the output buffers. Starting or stopping twice is no failure. A driver that
    /// throws in either has failed, and counts as stopped.
    bool start();
    bool stop();
    void clearOutputBuffers();
    /// For a buffer switch that nobody can serve: the driver would play that half once more. For the
    /// driver's thread, and nothing unless it is started.
    void playSilence(int32_t bufferIndex);
    /// Tells a driver that wants to know that the output half is filled. For the driver's thread.
    void outputReady();

    // Settings, each asked of the driver anew

    std::optional<double> querySampleRate() const;
    double getSampleRate() const { return querySampleRate().value_or(kDefaultSampleRate); }
    bool supportsSampleRate(double rate) const;
    bool setSampleRate(double rate);
    bool getLatencies(int32_t* input, int32_t* output) const;
    /// How many samples the driver buffers on its own. A failure leaves both untouched.
    bool getInternalBufferSamples(uint32_t* input, uint32_t* output) const;
    bool showControlPanel();
    bool setTimeCodeReading(bool enable);

    /// A clock source has a position in the driver's list, and an index that the driver chose for it.
    int32_t getClockSourceCount() const;
    bool getClockSourceName(int32_t position, FString& name) const;
    /// The index of the source in use.
    int32_t getCurrentClockSource() const;
    /// Does not trouble the driver when `index` is what `getCurrentClockSource` answers.
    bool setClockSource(int32_t index);

    // Monitoring: through an extension or, failing that, the driver's direct monitoring. What is
    // missing is looked for again at each start, so either flag may turn true then.

    bool hasExtensionMonitoring() const { return extensionMonitoring; }
    bool isDirectMonitorSupported() const { return directMonitorSupported; }
    bool getMonitorGainRange(float* minimum, float* maximum) const;
    /// With direct monitoring alone, these four answer true for any channel that is not negative.
    bool canChannelMonitor(bool isInput, int32_t channel) const;
    bool isChannelMonitorEnabled(bool isInput, int32_t channel) const;
    bool setChannelMonitorEnabled(bool isInput, int32_t channel, bool enable);
    bool canMonitorRoute(int32_t input, int32_t output) const;
    /// These need the extension.
    bool isMonitoringEnabled() const;
    bool setMonitoringEnabled(bool on);
    bool setExtensionActive(bool active);
    bool queryMonitorRoute(int32_t input, int32_t output, void* result) const;
    /// No routes succeed even without an extension, and leave `result` untouched.
    bool setMonitorRoutes(const OksaMonitorRoute* routes, uint32_t count, uint64_t* result);
    /// Needs direct monitoring. The gain saturates at ±4 and the pan at ±1; a NaN is refused.
    bool setDirectMonitor(int32_t input, int32_t output, double gain, bool on, double pan);

    // The driver's other optional interfaces

    /// Answers `kResultOk` when it has stored the flag, else `kResultFalse`.
    Result queryStatusFlag(bool* value) const;
    bool queryOptionFlag(int32_t option) const;
    /// Without a ratio control, the ratio is 1.0 and can be nothing else.
    double getRatio() const;
    bool isRatioSupported(double ratio) const;
    bool setRatio(double ratio);
    [[nodiscard]] FPtr<IOksaDriverHandle> acquireHandle() const;

    // The driver's callbacks, on its thread. They neither wait nor allocate.

    /// A driver's callbacks carry no context, so each slot has a set of its own that knows the slot.
    static const std::array<OksaCallbacks, kMaxInstances> callbackSets;

    /// A buffer is not reported when the driver cannot tell its position.
    void onBufferSwitch(int32_t bufferIndex, bool directProcess);
    /// A null `info` makes this a plain buffer switch.
    void onBufferSwitchWithTime(OksaTimeInfo* info, int32_t bufferIndex, bool directProcess);
    void onSampleRateChanged();
    int32_t onMessage(OksaMessage selector, int32_t value, void* message, double* opt);

private:
    struct ClockSources;
    struct Trampolines;

    OksaDevice(IOksaDriver* driver, IOksaManager* manager);
    void probeDriver();
    bool command(OksaCommand selector, void* parameter = nullptr) const;
    ClockSources readClockSources() const;

    bool buildChannels();
    std::vector<std::u16string> readGroupNames() const;
    FPtr<OksaChannel> createChannel(int32_t channel, bool isInput,
                                    std::span<const std::u16string> groupNames) const;

    void initMonitoring();
    FPtr<IOksaDriverExtension> loadExtension() const;
    void giveExtensionBack();

    void takeInstanceSlot();
    void freeInstanceSlot();
    bool report(uint32_t event);

    /// The wrapper of each slot: set by its constructor, cleared by its destructor, read by callbacks.
    static std::array<std::atomic<OksaDevice*>, kMaxInstances> instances;

    // Written by the constructor alone.
    IOksaDriver* const driver; ///< Holds a reference.
    const FPtr<IOksaManager> manager;
    FPtr<IOksaChannelDetails> channelDetails;
    FPtr<IOksaRatioControl> ratioControl;
    Channels inputs;
    Channels outputs;
    DualText driverName;
    DualText driverId;
    int32_t instanceSlot = -1;
    int32_t bufferSize = 0;
    bool outputReadySupported = false;
    bool timeCodeSupported = false;
    bool overloadReportSupported = false;
    bool relaxedTimestampCheck = false;

    // Written on the host's threads and its timer thread, read on any.
    std::atomic<IOksaDriverListener*> listener = nullptr;
    std::atomic<Device*> owner = nullptr;
    std::atomic<bool> buffersCreated = false;
    std::atomic<bool> started = false;
    std::atomic<bool> directMonitorSupported = false;
    std::atomic<bool> extensionMonitoring = false;

    // Written by `initMonitoring` until it sets `extensionMonitoring`, and read by others only after that.
    FPtr<IOksaDriverExtension> extension;
    float monitorGainMin = 0;
    float monitorGainMax = 1;
};

} // namespace Kestrova::Quarn
