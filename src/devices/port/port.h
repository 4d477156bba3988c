#pragma once

#include "base/object.h"
#include "devices/frames.h"
#include "devices/graveyard.h"
#include "devices/port/port_filters.h"
#include "devices/port/sample_buffer.h"
#include "devices/port/stamped_ring_buffer.h"
#include "devices/published.h"

#include <quarn/port.h>

#include <atomic>
#include <memory>
#include <string>

namespace Kestrova::Quarn {

class Device;
class OksaChannel;
class OksaDevice;

/// One channel of a device: the driver's channel, the FIFO, the client's buffer and the filters.
///
/// Its links and its buffers change under the control lock, and only while no audio runs. The client may
/// keep it beyond its device, and let go of it on an audio thread, where its last release buries it.
class Port : public AudioSafeObject, public IPort {
public:
    QUARN_CLASS_NAME("Port", FObject);
    QUARN_INTERFACES(AudioSafeObject, IPort);

    bool isActive() final { return facts->attached && requestedActive; }
    Result setActive(bool active) final;
    bool isMonitorEnabled() final { return monitorEnabled; }
    Result setMonitorEnabled(bool enable) final;
    bool isMonitorCapable() final;
    SampleBuffer* getSampleBuffer() final { return &sampleBuffer; }
    Result addFilter(IPortFilterCallback* callback, uint16_t order) final;
    Result removeFilter(IPortFilterCallback* callback) final;
    Result getSampleFormat(PortSampleFormat* out) final;
    const char* getName() final { return facts->channelName8.c_str(); }
    const char16_t* getChannelName() final { return facts->name.c_str(); }
    Result setChannelName(const char16_t* name) final;
    const char16_t* getGroupName() final;
    PortDirection getDirection() final { return direction; }
    int32_t getChannelGroup() final { return facts->group; }
    int32_t getChannelIndex() final { return facts->index; }
    int32_t getChannelInfoValue() final { return facts->detailValue; }
    int32_t getValidBits() final { return facts->validBits; }

    // For the device, under the control lock

    Device* getDevice() const { return device; }
    /// Also for an audio thread's query: the device only while the port has its channel. A device that
    /// has let go of its driver may be torn down on the timer's thread while a block still asks its port.
    Device* getAttachedDevice() const { return facts->attached ? device : nullptr; }
    /// For good: the port's channel is gone from the driver, or the device itself is going.
    void leaveDevice();

    OksaChannel* getChannel() const { return channel; }
    /// Carries the requested activation over to the channel. Null detaches the port.
    void setChannel(OksaChannel* newChannel);

    /// What the client wants, also while the port is detached.
    bool isRequestedActive() const { return requestedActive; }
    void setActiveFlag(bool active);

    /// Asks the driver, where `isMonitorEnabled` answers what is kept.
    bool queryMonitorEnabled() const;
    /// Only an extension remembers this flag, and has the last word on it.
    void refreshMonitorEnabled();

    /// Replaces the FIFO. `periodFrames` is the driver's buffer size.
    virtual void createBuffer(int32_t periodFrames, const BlockLayout& layout) = 0;
    void releaseFifo() { fifo.reset(); }
    /// Allocates the client's buffer anew, unless it fits `layout`.
    void prepareBuffer(const BlockLayout& layout);

    // For the audio threads too

    bool isInput() const { return direction == PortDirection::input; }
    /// All zero when detached.
    const PortSampleFormat& format() const { return facts->format; }
    /// 0 for a sample type that the library does not know.
    int32_t bytesPerSample() const { return format().containerBits / 8; }
    /// In samples.
    int64_t fifoCapacity() const { return fifo ? fifo->capacity() : 0; }
    void resetFifo();
    /// Null while the driver has no buffer for the channel.
    void* getDriverHalf(int32_t bufferIndex) const;
    void runPortFilters(const Block& block, void* samples) {
        if (!filters.isEmpty())
            filters.run(block.position, samples, block.frames, format(), block.hostFloatControl);
    }

protected:
    Port(OksaChannel* channel, Device* device, PortDirection direction);

    /// Null for a driver without a buffer size, and until the port was active at a start.
    std::unique_ptr<StampedRingBuffer> fifo;

private:
    /// A copy of what the channel says, which the client can read while the driver is being reopened.
    /// The defaults are those of a detached port.
    struct ChannelFacts {
        std::string channelName8{}; ///< Outlasts the channel: by it the port finds the next one.
        bool attached = false;
        std::u16string name{};
        std::u16string groupName{};
        PortSampleFormat format{};
        int32_t group = -1;
        int32_t index = -1;
        int32_t detailValue = 0;
        int32_t validBits = 32;

        bool operator==(const ChannelFacts&) const = default;
    };

    void publishFacts();
    OksaDevice* driver() const;

    const PortDirection direction;
    Device* device;                 ///< Not counted.
    OksaChannel* channel = nullptr; ///< The driver wrapper's.
    Published<ChannelFacts> facts;
    std::atomic<bool> requestedActive = false;
    std::atomic<bool> monitorEnabled = false;
    SampleBuffer sampleBuffer;
    PortFilters filters;
};

class InputPort final : public Port {
public:
    QUARN_CLASS_NAME("InputPort", Port);

    InputPort(OksaChannel* channel, Device* device) : Port(channel, device, PortDirection::input) {}

    void createBuffer(int32_t periodFrames, const BlockLayout& layout) override;

    // Driver thread
    Transfer writeFromDriver(int64_t position, int32_t bufferIndex);
    Transfer seekFifo(int64_t position);

    // Processing thread
    Transfer readFifo(int64_t position, void* dst);

private:
    StampedInputBuffer* ring() const { return static_cast<StampedInputBuffer*>(fifo.get()); }
};

class OutputPort final : public Port {
public:
    QUARN_CLASS_NAME("OutputPort", Port);

    OutputPort(OksaChannel* channel, Device* device) : Port(channel, device, PortDirection::output) {}

    void createBuffer(int32_t periodFrames, const BlockLayout& layout) override;

    // Driver thread
    bool canReadFifo(int64_t position) const { return ring() && ring()->canRead(position); }
    Transfer readToDriver(int64_t position, int32_t bufferIndex);
    void clearDriverHalf(int32_t frames, int32_t bufferIndex);
    void restartFifo(int64_t position);

    // Processing thread
    Transfer writeFifo(int64_t position, const void* src);

private:
    StampedOutputBuffer* ring() const { return static_cast<StampedOutputBuffer*>(fifo.get()); }
};

} // namespace Kestrova::Quarn
