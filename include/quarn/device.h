// An open audio device.
//
// Operations marked "any thread" never wait. The process callback itself may also make the other
// queries, though most of them ask the driver; what changes something belongs to the host's threads.
#pragma once

#include <quarn/port.h>
#include <quarn/strings.h>
#include <quarn/unknown.h>

#include <cstdint>

namespace Kestrova::Quarn {

/// Implemented by the client. The library keeps it without a reference and asks it for no id.
class ITimePositionListener : public IUnknown {
public:
    virtual void reserved3() {}
    /// Called on the driver's thread for each buffer that has a valid time code. Must not block.
    /// `samplePosition` is on the same count as the block positions of the process callback.
    virtual void onTimePosition(int64_t timeCodeSamples, bool running, int64_t systemTimeNs,
                                int64_t samplePosition, int32_t blockFrames) = 0;

protected:
    ~ITimePositionListener() = default;
};

/// The time code of a device whose driver reads one.
class ITimePositionSource : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x4D3C83DA, 0xFC7D4F16, 0x98B43413, 0x652B112C);

    /// Switches the driver's time-code reading on, or off for null; `kFailure` when it will not switch
    /// on. The listener stays across resets. A buffer in progress may still call the former one.
    virtual Result setTimePositionListener(ITimePositionListener* listener) = 0;

protected:
    ~ITimePositionSource() = default;
};

/// Answered by every device.
class IDeviceExtension : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x39EA76CC, 0xC04B4B5A, 0x9D418321, 0xBB841F12);

    /// Stores false and answers `state`. Any thread.
    virtual bool* getState(bool* state) = 0;

protected:
    ~IDeviceExtension() = default;
};

/// A device that was closed, suspended or removed is detached from its driver. It stays safe to call,
/// and answers "refused", false, null or the value named below.
class IDevice : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x14662B78, 0x79E04914, 0x9EFD8466, 0x6C59880D);
    /// A second id for the same interface.
    static constexpr Uid alternateIid = Uid::fromWords(0xF105CC3A, 0xBD034E7F, 0x9680146E, 0x6A99F415);

    /// Any thread.
    virtual int32_t getPortCount(PortDirection direction) = 0;
    /// Borrowed, and valid as long as the device; null outside the list. Any thread.
    virtual IPort* getPort(PortDirection direction, int32_t index) = 0;
    /// The driver's own name. The text stays valid as long as the device.
    virtual const char16_t* getName() = 0;
    /// While a modal panel is open, the timer's work and the calls of other threads wait: the reset that
    /// the panel asks for comes when it closes.
    virtual Result showControlPanel() = 0;

    /// Frames between the converters and the process callback; refused while both are 0. Any thread.
    virtual Result getLatencies(int64_t* input, int64_t* output) = 0;
    /// The driver's own figures; refused while another thread is asking for them. Any thread.
    virtual Result getDriverLatencies(int64_t* input, int64_t* output) = 0;

    /// Borrowed; null when the driver reads no time code.
    virtual ITimePositionSource* getTimePositionSource() = 0;

    virtual int32_t getClockSourceCount() = 0;
    /// `index` is a position in the driver's list.
    virtual Result getClockSourceName(int32_t index, IStringResult* name) = 0;
    /// The driver's number for the source in use, or -1.
    virtual int32_t getCurrentClockSource() = 0;
    /// `index` is the driver's number for the source.
    virtual Result setClockSource(int32_t index) = 0;

    /// `IOksaChannelDetails::getStatusFlag` of the driver.
    virtual Result getDriverStatusFlag(bool* state) = 0;

    virtual bool isMonitoringSupported() = 0;
    virtual Result setMonitoringEnabled(bool enable) = 0;
    virtual bool isMonitoringEnabled() = 0;
    /// The gains that a monitoring route can have.
    virtual Result getGainRange(float* minimum, float* maximum) = 0;

    /// A driver without a ratio control supports exactly 1.0.
    virtual bool isRatioSupported(double ratio) = 0;
    virtual bool hasRatioControl() = 0;
    /// 1.0 when detached.
    virtual double getRatio() = 0;
    virtual bool setRatio(double ratio) = 0;

    /// Whether the driver reports overloads itself.
    virtual bool canReportOverload() = 0;
    /// The sizes of the driver's internal buffers in frames. Either pointer may be null.
    virtual bool getDriverBufferSamples(int64_t* input, int64_t* output) = 0;

protected:
    ~IDevice() = default;
};

} // namespace Kestrova::Quarn
