#pragma once

#include "base/array.h"
#include "base/object.h"
#include "base/thread/float_control.h"
#include "base/thread/lock.h"
#include "base/thread/semaphore.h"
#include "devices/component_link.h"
#include "devices/device/device.h"
#include "devices/manager/device_manager_message.h"
#include "devices/manager/overload_watch.h"
#include "devices/manager/processing_list.h"
#include "devices/manager/processing_thread.h"
#include "drivers/control_lock.h"
#include "drivers/oksa_driver_listener.h"

#include <quarn/device_manager.h>
#include <quarn/driver_manager.h>

#include <atomic>
#include <memory>
#include <optional>

namespace Kestrova::Quarn {

/// How far the buffer switches have come since the start.
enum class ProcessingState : int32_t {
    idle,      ///< Not running.
    starting,  ///< Until the driver's time stamps have settled.
    aligning,  ///< Until the driver's position is tied to the block position.
    ready,     ///< A block may be handed over.
    processed, ///< The processing thread has taken the block's input.
};

/// The hub of the device layer: it keeps the device, the sample rate and the block layout, hands each of
/// the driver's buffers to the processing thread, and tells the client what changes.
///
/// Unless a section names an audio thread, its operations run under the control lock. A message goes out
/// only when the list is in order, and whatever sent it then looks again at what is left: the listener
/// may have done anything.
class DeviceManager final : public FObject, public IDeviceManager, public IOksaDriverListener {
public:
    QUARN_CLASS_NAME("DeviceManager", FObject);

    enum class ResetResult { done, notRestarted, removed };

    /// The one manager, or null. Behind the control lock.
    static inline DeviceManager* instance = nullptr;

    // Life: device_manager.cpp

    explicit DeviceManager(const DeviceManagerSetup& setup);
    ~DeviceManager() override;

    Result queryInterface(const Uid* id, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override;

    Result initialize(IUnknown* hostContext) override;
    Result terminate() override;
    Result setProcessCallback(IProcessCallback* callback) override;
    Result setMessageListener(IMessageListener* listener) override;

    // Drivers and devices: device_manager_devices.cpp

    int32_t getDriverCount() override;
    const char16_t* getDriverName(int32_t index) override;
    const char* getDriverId(int32_t index) override;

    IDevice* createDevice(const char* driverId, IStringResult* errorText) override;
    Result resetDevice(IDevice* device) override;
    Result closeDevice(IDevice* device) override;
    Result setSuspended(bool suspend) override;
    int32_t getDeviceCount() override;
    IDevice* getDevice(int32_t index) override;

    /// Reopens the driver, and starts again if it was running. `quiet` keeps the outcome from the client.
    ResetResult resetDeviceInternal(Device* device, bool quiet);
    /// Takes the device off its driver and out of the list. It can be attached and added again.
    Result detachDevice(IDevice* device, bool dropHandle);
    int32_t indexOfDevice(const char16_t* name) const;

    // The sample rate: device_manager_sample_rate.cpp

    bool isSampleRateSupported(double rate) override;
    double getSampleRate() override { return sampleRate; }
    Result setSampleRate(double rate) override;
    /// Follows the device to its new rate, or sets it back, and tells the client which.
    bool onDeviceSampleRateChanged(Device* device);

    // Start and stop: device_manager_start_stop.cpp

    Result start() override;
    Result stop(bool immediate) override;
    bool isRunning() override { return running; }
    Result applyPortActivations() override;
    Result setBufferAlignment(int32_t alignment) override;
    int32_t getBlockSize() override { return blockSize; }
    int64_t getHeadroom() const { return headroom; }

    /// The manager stops with its last device.
    void stopDevice(Device& device, bool immediate);
    /// For a device that is prepared for the present layout.
    bool addDeviceAndStart(Device* device, bool startNow);

    // Monitoring: device_manager_monitoring.cpp

    bool canMonitor(IPort* input, IPort* output) override;
    Result setMonitorGain(IPort* input, IPort* output, float gain) override;
    Result applyMonitoring(int64_t* result) override;
    Result queryMonitor(IPort* input, IPort* output, void* info) override;

    // The timer, and messages: device_manager_timer.cpp

    void onTimer();
    bool onResyncRequested(const Device* device) const { return device != nullptr; }

    void send(const char* messageId);
    /// With the device's index.
    void send(const char* messageId, Device& device);
    void postDeviceWasRemoved(Device* device);
    /// Straight to the listener. They answer what it does, or 0.
    Result postMessage(DeviceManagerMessage message) {
        return postHostMessage(std::move(message.hostMessage));
    }
    Result postHostMessage(FPtr<IHostAttributeMessage> message);
    /// Through the host's dispatcher, or not at all.
    void dispatchMessage(DeviceManagerMessage message) {
        dispatchHostMessage(std::move(message.hostMessage));
    }
    void dispatchHostMessage(FPtr<IHostAttributeMessage> message);

    // On the driver's thread: device_manager_buffer_switch.cpp

    void onDriverEvent(OksaDevice* driver, uint32_t events) override;
    /// Works under the default floating-point control state, and leaves the driver's thread in the state
    /// that it held when it called.
    void onBufferSwitch(OksaDevice* driver, int64_t systemTimeNs, int64_t samplePosition,
                        const OksaTimeCode* timeCode, int32_t bufferIndex, bool directProcess) override;

    /// Held through each buffer switch, which only tries it. The control side takes it for a moment to
    /// keep out a driver that is late, or that calls on after its `stop`.
    FLock lock;

    // On the processing thread: device_manager_process.cpp

    void process(int64_t systemTimeNs, int32_t bufferIndex, bool direct, ProcessingList& list);

private:
    using DeviceList = FArray<FPtr<Device>>;

    /// The scope of a call that may send messages. The listener may release the manager in one.
    class Call {
    public:
        explicit Call(DeviceManager* manager) : manager(manager), stopsBefore(manager->clientStops) {}
        /// Whether the client has stopped, closed or suspended since the call began.
        bool wasCalledOff() const { return manager->clientStops != stopsBefore; }

    private:
        const ControlScope control;
        const FPtr<DeviceManager> manager;
        const uint32_t stopsBefore;
    };

    /// The manager's face to the timer. Its count is the manager's, but its `release` takes no lock: a
    /// timer that counts its listeners would wait for one who waits in `removeListener`.
    class TimerListener final : public ITimerListener {
    public:
        explicit TimerListener(DeviceManager& manager) : manager(manager) {}

        Result queryInterface(const Uid* id, void** obj) override { return manager.queryInterface(id, obj); }
        uint32_t addRef() override { return manager.FObject::addRef(); }
        uint32_t release() override { return manager.FObject::release(); }
        void onTimer() override { manager.onTimer(); }

    private:
        DeviceManager& manager;
    };

    struct BufferSwitch;

    /// Runs `work`, and takes an exception for a failure. A reset or a restart may run on the timer's
    /// thread, where nobody could catch what a driver's absurd buffer size makes it throw.
    template <class Work>
    static bool succeeds(Work work) {
        try {
            return work();
        } catch (...) {
            return false;
        }
    }

    void closeAllDevices();
    void leaveHost();

    FPtr<OksaDevice> openDriver(const char* driverId, IStringResult* errorText);
    bool reopen(Device& device, bool adoptRate);
    bool addDevice(Device& device, bool adoptRate, bool quiet);
    bool removeDevice(Device& device);
    void giveUp(Device& device, bool quiet);
    Device* findDevice(IDevice* device) const;
    Result resume();
    void rebuildProcessingList();

    void reconcileRate(Device& device, bool adoptRate);
    bool followRate(double rate);
    void watchSampleRate();
    void updateNominalPeriod();
    int64_t smallestOutputBufferSamples() const;

    BlockLayout blockLayout() const { return {blockSize, headroom, bufferAlignment, setup.precision}; }
    void updateBlockLayout();
    void makeReadyToRun();
    bool startDevices();
    bool restart();
    bool stopDevices(bool immediate);
    void resetRuntimeState();
    bool applyActivationsOf(Device& device);
    void startProcessingThread();
    void stopProcessingThread();
    int32_t waitForBlockMs() const;

    void reportOverloads();
    void countDownActivations();

    void latchMode(bool directProcess);
    void takeTimeStamp(Device& device, const BufferSwitch& buffer);
    bool handOver(const BufferSwitch& buffer);
    void switchDirectly(Device& device, const BufferSwitch& buffer, const OksaTimeCode* timeCode);
    void advanceDirect(Device& device, const BufferSwitch& buffer);
    void switchThroughFifos(Device& device, const BufferSwitch& buffer, const OksaTimeCode* timeCode);
    void takeInput(Device& device, const BufferSwitch& buffer);
    bool advanceThroughFifos(Device& device, const BufferSwitch& buffer);
    bool align(const BufferSwitch& buffer);
    bool hasBlockReady(ProcessingList& list) const;
    bool canAlign(ProcessingList& list, int64_t systemTimeNs) const;

    int64_t takeBlockPosition();
    void measurePeriod(int64_t nowNs);

    const DeviceManagerSetup setup;

    // The host and the client. No listener or callback is counted.
    ComponentLink<IOksaManager> oksaManager;
    TimerListener timerListener{*this};
    bool onHostTimer = false; ///< Registered with the timer, and its resolution raised.
    IMessageListener* messageListener = nullptr;
    std::atomic<IProcessCallback*> processCallback = nullptr;
    /// The floating-point state that the host's code keeps between its calls. Processing thread.
    uint32_t hostFloatControl = kDefaultFloatControl;

    // The control side's own
    DeviceList devices;                         ///< Never more than one.
    std::optional<DeviceList> suspendedDevices; ///< Present while suspended.
    int32_t bufferAlignment = 16;
    bool laidOut = false;           ///< The device's buffers are made for `blockLayout`.
    int32_t announcedBlockSize = 0; ///< What the last "blockSizeChanged" stood for.
    bool deviceOverloadReporting = false;
    uint32_t clientStops = 0;
    std::optional<uint32_t> lastRateCheckMs;
    int32_t activationCountdown = 0;

    // Written by the control side, and read anywhere
    std::atomic<bool> running = false;
    std::atomic<double> sampleRate = OksaDevice::kDefaultSampleRate;
    std::atomic<int32_t> blockSize = 0;
    std::atomic<int64_t> nominalPeriodNs = 0;

    // Replaced by the control side, while no buffer switch can see them
    FPtr<ProcessingList> processingList;
    std::unique_ptr<ProcessingThread> processingThread;
    /// One count, taken from a block's hand-over to the end of its input stage.
    std::optional<FSemaphore> blockToken{1};

    // Set by the layout, and fixed by the first buffer switch after it
    std::atomic<int64_t> headroom = 0;
    bool headroomFixed = false;
    bool directMode = false;

    // Passed to and fro between the audio threads
    std::atomic<ProcessingState> processingState = ProcessingState::idle;
    std::atomic<int64_t> blockPosition = 0; ///< Of the next block.
    /// Counted by the driver's thread, made up for by the next block.
    std::atomic<int64_t> skippedBlocks = 0;

    // Written by the processing thread
    OverloadWatch overloadWatch;
    int64_t lastProcessStartNs = 0;
    std::atomic<int64_t> measuredPeriodNs = 0;
};

} // namespace Kestrova::Quarn
