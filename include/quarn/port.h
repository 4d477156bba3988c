// A port: the client's handle on one channel of an open device.
//
// Operations marked "any thread" never wait, so the process callback and the threads that it shares
// its work with may use them. The others belong to the host's threads; see <quarn/device_manager.h>.
#pragma once

#include <quarn/unknown.h>

#include <cstddef>
#include <cstdint>

namespace Kestrova::Quarn {

/// The client's sample type, as bytes per sample. Any other value gets no conversion.
enum class Precision : uint32_t { float32 = 4, float64 = 8, notSet = 0xFFFFFFFF };

enum class PortDirection : int32_t { input = 0, output = 1 };

/// How the driver stores a port's samples.
struct PortSampleFormat {
    int32_t containerBits; ///< 16, 24 or 32; 0 for a type that the library cannot convert.
    int32_t shift;         ///< The left shift that brings a low-aligned sample to the top of 32 bits.
    uint8_t bigEndian;
    uint8_t isFloat32;

    friend constexpr bool operator==(const PortSampleFormat&, const PortSampleFormat&) = default;
};
static_assert(sizeof(PortSampleFormat) == 12 && offsetof(PortSampleFormat, shift) == 4 &&
              offsetof(PortSampleFormat, bigEndian) == 8 && offsetof(PortSampleFormat, isFloat32) == 9);

/// One block of a port's samples in the client's precision. It is part of its port and not counted.
///
/// The library allocates it at a start and may move it at any later one: ask for the data in each
/// block. An input holds the block's samples when the process callback begins; an output holds zeros,
/// and is played when the callback has returned.
class ISampleBuffer {
public:
    /// Null until the first start.
    virtual void* getData() = 0;
    virtual void setPrecision(Precision precision) = 0;
    virtual Precision getPrecision() = 0;
    /// Replaces the data with `frames` zeros. Throws a plain text when it cannot.
    virtual void* allocate(uint32_t alignment, uint32_t frames) = 0;
    virtual bool isAllocated() = 0;
    virtual void free() = 0;

protected:
    ~ISampleBuffer() = default;
};

/// Implemented by the client: sees, and may change, a port's samples in the driver's own format.
/// The library keeps it without a reference.
class IPortFilterCallback : public IUnknown {
public:
    /// Called once per block on the processing thread: before an input is converted, and after an
    /// output was. Must not block or allocate.
    virtual void process(int64_t blockPosition, void* samples, int32_t frames,
                         const PortSampleFormat* format) = 0;

protected:
    ~IPortFilterCallback() = default;
};

/// A port keeps its identity, its filters and its activation when the driver is reopened, as long as
/// the driver still has a channel of its name. A port without a channel is detached. Every text stays
/// valid as long as the port.
class IPort : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x124F24C6, 0x9BE547F8, 0x9F8A045F, 0x23587E8B);
    /// A second id for the same interface.
    static constexpr Uid alternateIid = Uid::fromWords(0x23CF4EA1, 0x6D2A4CA1, 0x9E10F06F, 0x89566C60);

    /// Whether the port takes part in processing. Any thread.
    virtual bool isActive() = 0;
    /// Only queues the change: the next start, `IDeviceManager::applyPortActivations` or the timer
    /// carries it out. Two outputs always stay active.
    virtual Result setActive(bool active) = 0;

    /// Any thread.
    virtual bool isMonitorEnabled() = 0;
    /// Allows monitoring routes to or from this port.
    virtual Result setMonitorEnabled(bool enable) = 0;
    virtual bool isMonitorCapable() = 0;

    /// Any thread.
    virtual ISampleBuffer* getSampleBuffer() = 0;

    /// Filters run from the driver outwards by rising `order`: the lowest first on an input, and last
    /// on an output. An order that is taken is refused. Safe while blocks run, but not from a filter.
    virtual Result addFilter(IPortFilterCallback* callback, uint16_t order) = 0;
    /// Once this has succeeded, that filter is neither running nor called again.
    virtual Result removeFilter(IPortFilterCallback* callback) = 0;

    /// Refused when detached. Any thread.
    virtual Result getSampleFormat(PortSampleFormat* format) = 0;
    /// The name by which the port finds its channel again. Any thread.
    virtual const char* getName() = 0;
    /// The display name; empty when detached. Any thread.
    virtual const char16_t* getChannelName() = 0;
    /// Changes the display name until the driver is reopened.
    virtual Result setChannelName(const char16_t* name) = 0;
    /// Null when detached. Any thread.
    virtual const char16_t* getGroupName() = 0;
    /// Any thread.
    virtual PortDirection getDirection() = 0;
    /// -1 when detached. Any thread.
    virtual int32_t getChannelGroup() = 0;
    /// The driver's channel number; -1 when detached. Any thread.
    virtual int32_t getChannelIndex() = 0;
    /// `OksaChannelDetails::detailValue`; 0 when there is none. Any thread.
    virtual int32_t getChannelInfoValue() = 0;
    /// Significant bits per sample; 32 when detached. Any thread.
    virtual int32_t getValidBits() = 0;

protected:
    ~IPort() = default;
};

} // namespace Kestrova::Quarn
