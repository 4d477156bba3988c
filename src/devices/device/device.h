#pragma once

#include "base/memory/aligned.h"
#include "base/object.h"
#include "base/thread/event.h"
#include "base/thread/lock.h"
#include "devices/device/fade.h"
#include "devices/device/gain_matrix.h"
#include "devices/device/latency_pair.h"
#include "devices/device/port_activations.h"
#include "devices/device/stream_state.h"
#include "devices/device/time_stamps.h"
#include "devices/frames.h"
#include "devices/graveyard.h"
#include "devices/port/stamped_cursor.h"
#include "devices/published.h"
#include "drivers/oksa_device.h"
#include "dsp/converter.h"
#include "dsp/primitives.h"
#include "dsp/splitters.h"

#include <quarn/device_manager.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kestrova::Quarn {

class DeviceManager;

/// A route that waits for `Device::applyMonitoring`.
class MonitoringConnection final : public FObject {
public:
    QUARN_CLASS_NAME("MonitoringConnection", FObject);

    MonitoringConnection(Port* input, Port* output, float gain) : input(input), output(output), gain(gain) {}

    const FPtr<Port> input;
    const FPtr<Port> output;
    const float gain;
};

/// One open audio device: a driver, its ports, and the way of the samples between them.
///
/// The manager opens, prepares, starts and steps it. It is attached to a driver only while the manager
/// has it, and touches the manager only then; so the client may keep it beyond the manager. Unless a
/// section names an audio thread, its operations run under the control lock. The client may let go of
/// it on an audio thread, where its last release buries it.
class Device final : public AudioSafeObject,
                     public IDevice,
                     public ITimePositionSource,
                     public ITimerListener,
                     public IDeviceExtension {
public:
    QUARN_CLASS_NAME("Quarn::Device", FObject);
    QUARN_INTERFACES(AudioSafeObject, IDevice, ITimePositionSource, ITimerListener, IDeviceExtension);

    Device(DeviceManager& manager, FPtr<OksaDevice> driver);
    ~Device() override;

    // The client's questions: device_queries.cpp

    int32_t getPortCount(PortDirection direction) override;
    IPort* getPort(PortDirection direction, int32_t index) override;
    const char16_t* getName() override;
    Result showControlPanel() override;
    Result getLatencies(int64_t* input, int64_t* output) override;
    Result getDriverLatencies(int64_t* input, int64_t* output) override;
    ITimePositionSource* getTimePositionSource() override;
    int32_t getClockSourceCount() override;
    Result getClockSourceName(int32_t index, IStringResult* text) override;
    int32_t getCurrentClockSource() override;
    Result setClockSource(int32_t index) override;
    Result getDriverStatusFlag(bool* state) override;
    bool isRatioSupported(double ratio) override;
    bool hasRatioControl() override;
    double getRatio() override;
    bool setRatio(double ratio) override;
    bool canReportOverload() override;
    bool getDriverBufferSamples(int64_t* input, int64_t* output) override;
    Result setTimePositionListener(ITimePositionListener* listener) override;
    bool* getState(bool* state) override;

    // The driver: device.cpp

    /// Null while detached. It changes only while no audio runs, so the audio threads may ask too.
    OksaDevice* getOksaDevice() const { return driver.get(); }
    /// Outlasts the driver, so that it can be opened again.
    const char* getDriverId() const { return driverId.c_str(); }
    int32_t getBufferSize() const { return driver ? driver->getBufferSize() : 0; }
    bool isDriverStarted() const { return driver && driver->isStarted(); }

    /// Nothing when there is no driver, or when it cannot tell.
    std::optional<double> getSampleRate() const;
    bool supportsSampleRate(double rate) const { return driver && driver->supportsSampleRate(rate); }
    bool setSampleRate(double rate);

    /// Ports, filters, activations and the time-position listener carry over. Null only detaches.
    void attachDriver(FPtr<OksaDevice> newDriver);
    /// Stops the driver, zeroes its routes and lets go of it. The handle stays, to bridge the gap.
    void detachDriver();
    /// Lets go of the handle that was held; it learns whether `next` replaces it.
    void setHandle(FPtr<IOksaDriverHandle> next);
    /// Lets go of the handle when the driver that it waited for did not come.
    void releaseHandle();
    /// Detaches for good, and leaves the timer.
    void close();

    // Ports: device_ports.cpp

    Result requestPortActivation(Port* port, bool state);
    bool hasPendingActivations() const { return !activations.pending().isEmpty(); }
    /// While stopped; `prepare` must follow.
    void applyPortActivations();
    /// Makes the driver's buffers and the ports' for the active channels. False when the driver refuses;
    /// throws a plain text when the memory cannot be had.
    bool prepare(const BlockLayout& layout);
    bool isPrepared() const { return buffersReady; }
    void releaseScratch() { scratch = {}; }

    // Start and stop: device_start_stop.cpp

    bool start();
    /// Stopped in any case; false when the driver objected.
    bool stop(bool immediate);
    /// Cuts the stream and fades it in again, trusting the time stamps, while the driver runs on.
    void restartWithFade();
    int32_t fadeSamples(double milliseconds) const { return Fade::samplesFor(currentRate(), milliseconds); }

    // The driver's requests, and the timer: device_requests.cpp

    /// Any thread. `bits` are `DriverEvent`s.
    void requestAction(uint32_t bits) { requestBits |= bits; }
    void clearRequests() { requestBits = 0; }
    bool isResetRequested() const { return (requestBits & DriverEvent::kReset) != 0; }
    void onTimer() override;

    /// Also for the driver's thread. False when it has to be tried again, because the driver was busy.
    /// With `notify`, the client gets to hear of a change.
    bool refreshLatencies(int32_t blockFrames, int64_t headroom, bool notify);

    // Monitoring: device_monitoring.cpp

    bool isMonitoringSupported() override;
    Result setMonitoringEnabled(bool enable) override;
    bool isMonitoringEnabled() override;
    Result getGainRange(float* minimum, float* maximum) override;

    bool hasExtensionMonitoring() const { return driver && driver->hasExtensionMonitoring(); }
    /// These three refuse anything but an input and an output that both have a channel.
    bool canMonitorRoute(Port* input, Port* output) const;
    Result queryMonitorRoute(Port* input, Port* output, void* info) const;
    Result addMonitoring(Port* input, Port* output, float gain);
    /// Sends the queued routes and empties the queue. `result` may be null.
    Result applyMonitoring(uint64_t* result);
    /// Direct monitoring counts active channels only, so a route must end before its channel does.
    void zeroRoutesOfDeactivatedPorts();
    void clearAllMonitoring();

    /// Held around `applyMonitoring` by the manager, and by `detachDriver` after `driverLock`.
    FLock externalLock;

    // On the driver's thread, in the order of a buffer switch: device_steps.cpp

    bool isStopped() const { return stream.stopped; }
    bool isDraining() const { return stream.runState == DeviceRunState::draining; }
    bool isAligned() const { return stream.alignment != Alignment::none; }
    bool stampsChecked() const { return stream.stampsChecked; }

    IProcessingList* getHeldProcessingList() const { return heldList.get(); }
    void setHeldProcessingList(IProcessingList* list) { heldList = list; }
    /// Refreshes the latencies once in a stream. No earlier refresh counts, for it did not know the mode.
    void settleLatencies(int32_t blockFrames, int64_t headroom);

    /// Whether `samplePosition` lies a whole number of buffers after the latest, and not absurdly many.
    bool followsOn(int64_t samplePosition) const;
    void requestResync();
    /// False when the processing thread was at the FIFOs, which are then left alone.
    bool resetInputsIfIdle();
    void inputStep(int64_t samplePosition, int32_t bufferIndex);

    void measurePeriod(int64_t nowNs);
    int64_t latestStampPosition() const { return stamps.latest().samplePosition; }
    void pushTimeStamp(int64_t systemTimeNs, int64_t samplePosition) {
        stamps.push({systemTimeNs, samplePosition});
    }
    void checkTimeStamps();
    int64_t samplesSinceStamp(int64_t systemTimeNs) const;

    void clearAwaitingAlignment() { stream.awaitingAlignment = false; }
    int64_t getPositionOffset() const { return positionOffset; }
    void setPositionOffset(int64_t samplePosition, int64_t blockPosition);
    int64_t availableInputFrames(int64_t blockPosition) const;
    /// By how much the driver is ahead of the end of a block.
    int64_t directLead(int64_t samplePosition, int64_t blockPosition, int64_t blockFrames) const;
    /// Puts the FIFOs in step with `blockPosition`, while no block is in flight. False when it cannot.
    bool alignPositions(int64_t systemTimeNs, int64_t headroom, int64_t blockPosition);

    void notifyTimePosition(const OksaTimeCode* timeCode, int64_t systemTimeNs, int64_t samplePosition,
                            int32_t blockFrames, bool force);
    /// Adds the buffers that the driver left out to `counter`.
    void countSkippedBlocks(int64_t positionDelta, std::atomic<int64_t>& counter) const;

    void outputStep(int64_t samplePosition, int32_t bufferIndex);
    /// For a test that orders a stop or a resync against a switch by hand: runs on the driver's thread
    /// after a switch has found every output ready, before it primes them. Set while no switch runs; the
    /// library sets none.
    void setPrimingHook(StepHook hook) { primingHook = hook; }
    void clearOutputHalves(int32_t bufferIndex);
    void outputReady();
    void countDownStop();

    // On the processing thread, in the order of a block: device_stages.cpp

    template <class Sample>
    void processInputs(const Block& block);
    template <class Sample>
    void processOutputs(const Block& block);
    void advanceStopState(const Block& block);

private:
    using Connections = FArray<FPtr<MonitoringConnection>>;

    /// The active ports, as of the last `prepare`.
    struct ActivePorts {
        std::vector<InputPort*> inputs;
        std::vector<OutputPort*> outputs;
        /// Those of an unknown sample type. They take no part in anything.
        std::vector<Port*> silent;
    };

    struct DriverLatencies {
        int32_t input = 0;
        int32_t output = 0;
    };

    explicit Device(DeviceManager& manager);
    void takeDriver(FPtr<OksaDevice> newDriver);
    /// The driver's rate, or else the manager's.
    double currentRate() const;
    /// For a holder of `driverLock`.
    std::optional<DriverLatencies> askDriverLatencies() const;

    std::span<const FPtr<Port>> portsOf(PortDirection direction) const;
    void syncPorts();
    template <class PortType>
    void syncPorts(Published<PortList>& ports, const OksaDevice::Channels& channels);
    template <class PortType>
    int32_t preparePorts(const PortList& ports, std::vector<PortType*>& transferring,
                         const BlockLayout& layout);

    void beginFadeIn();
    void fadeOutAndWait(bool immediate);
    void cutOff();
    void endStream();
    bool outputIsDue(int64_t position);
    void resetInputFifos();

    /// Clears a request, and says whether it was set.
    bool takeRequest(uint32_t bit) { return (requestBits.fetch_and(~bit) & bit) != 0; }
    void handleReset();
    void handleResync();
    void handleRateChange();
    void handleLatencyChange();
    void reportDropout();
    void reportOverload();

    void updateGainMatrix();
    bool applyThroughExtension(const Connections& connections, uint64_t& answer);
    bool applyDirectly(const MonitoringConnection& connection);

    DeviceRunState takeUpFade();
    int64_t buffersToDrain(const Block& block);
    template <class Sample>
    void silence(Port& port, int32_t frames);
    template <class Sample>
    bool readInput(InputPort& port, const Block& block);
    template <class Sample>
    void writeOutput(OutputPort& port, Sample* samples, const Block& block);

    DeviceManager& manager;
    FPtr<IHostTimerService> timerService; ///< Null once the device has left it.

    // The driver. `driverLock` keeps it in place for those who hold no control lock, and they only try it.
    FLock driverLock;
    FPtr<OksaDevice> driver;
    FPtr<IOksaDriverHandle> handle;
    std::string driverId;
    Published<std::u16string> name;

    // The ports, and what `prepare` made for them.
    Published<PortList> inputs;
    Published<PortList> outputs;
    PortActivations activations;
    ActivePorts active;
    bool buffersReady = false;
    int64_t inputFifoFrames = 0;

    DSP::ConverterHolder converter;
    DSP::PrimitivesHolder primitives;
    DSP::SplittersHolder splitters;

    // Monitoring
    Connections monitorConnections;
    std::optional<GainMatrix> gainMatrix; ///< While the driver has direct monitoring and no extension.
    std::atomic<bool> monitoringEnabled = false;

    // Shared between the threads
    StreamState stream;
    FEvent stopEvent; ///< The drain is over.
    /// Keeps a reset of the input FIFOs away from the input stage. The audio threads only try it.
    FLock processingLock;
    std::atomic<int64_t> positionOffset = 0;  ///< Driver's thread: its position less the block position.
    std::atomic<int32_t> fadeLength = 0;      ///< Control side: of the fade that it orders next.
    std::atomic<bool> fadeInDue = false;      ///< Set by the control side, taken by the processing thread.
    std::atomic<uint32_t> requestBits = 0;    ///< Set by the driver, taken by the timer.
    LatencyPair latencies;                    ///< Written under `driverLock`.
    std::atomic<bool> latencyChanged = false; ///< Raised by a refresh, taken by the timer.
    std::atomic<ITimePositionListener*> timePositionListener = nullptr; ///< Control side; not counted.

    // The driver thread's own, behind the manager's `lock`
    TimeStamps stamps;
    FPtr<IProcessingList> heldList;
    StepHook primingHook;

    // The processing thread's own
    Fade fade;
    AlignedBlock scratch; ///< One port's block in the driver's format.
};

} // namespace Kestrova::Quarn
