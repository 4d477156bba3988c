#pragma once

#include "base/object.h"

#include <quarn/driver.h>

#include <atomic>
#include <set>
#include <string>

namespace Kestrova::Quarn {

/// One input or output of an open driver: its sample format, its names and its double buffer.
///
/// One host thread at a time may change it. Any thread may read it meanwhile, which neither waits nor
/// allocates.
class OksaChannel : public FObject {
public:
    /// A null text is an empty one, and an empty `name8` is made from `name`. `validBits` counts only
    /// for a type that leaves it open, where 0 stands for all bits.
    OksaChannel(int32_t channel, OksaSampleType type, int32_t validBits, int32_t group, const char16_t* name,
                const char* name8, const char16_t* groupName, uint32_t detailValue);

    /// The driver's number for this channel.
    int32_t getChannel() const { return channel; }
    int32_t getGroup() const { return group; }
    uint32_t getDetailValue() const { return detailValue; }

    // The sample format. An unsupported type has no bits and no bytes, and counts as big-endian.

    OksaSampleType getType() const { return type; }
    int32_t getValidBits() const { return format.validBits; }
    uint32_t containerBits() const { return format.containerBits; }
    uint32_t bytesPerSample() const { return format.containerBits / 8; }
    /// The left shift that brings a low-aligned sample to the top of its container.
    uint32_t shiftBits() const { return format.shiftBits; }
    bool isBigEndian() const { return format.bigEndian; }
    bool isFloat32() const { return format.float32; }

    // The names. Each pointer stays valid as long as the channel, even when the name changes.

    const char16_t* getName() const { return name; }
    /// The name by which a port finds its channel again in a driver that was opened anew.
    const char* getName8() const { return name8; }
    const char16_t* getGroupName() const { return groupName.c_str(); }
    /// Leaves the 8-bit name as it is.
    void setName(const char16_t* text);
    /// An 8-bit name that was made from the name follows it.
    void appendName(const char16_t* text);

    // The double buffer

    /// Only an active channel gets buffers from `OksaDevice::createBuffers`.
    bool isActive() const { return active; }
    void setActive(bool state) { active = state; }
    /// The half that a buffer switch names: the driver's memory, or null while there is none.
    void* getBuffer(int32_t bufferIndex) const { return bufferIndex != 0 ? buffer1 : buffer0; }
    void setBuffers(void* half0, void* half1);
    /// Zeroes the first `frames` samples of each half that exists.
    void clearBuffers(int32_t frames);
    void clearBuffer(int32_t bufferIndex, int32_t frames);

private:
    struct Format {
        uint32_t containerBits;
        uint32_t shiftBits;
        int32_t validBits;
        bool bigEndian;
        bool float32;
    };
    static Format describe(OksaSampleType type, int32_t validBits);

    void setName8(std::string text);

    std::atomic<void*> buffer0 = nullptr;
    std::atomic<void*> buffer1 = nullptr;
    std::atomic<bool> active = false;

    const int32_t channel;
    const int32_t group;
    const uint32_t detailValue;
    const OksaSampleType type;
    const Format format;

    /// Every name that the channel has had. `name` and `name8` point into these.
    std::set<std::u16string> pastNames;
    std::set<std::string> pastNames8;
    std::atomic<const char16_t*> name;
    std::atomic<const char*> name8;
    const bool name8Derived;
    const std::u16string groupName;
};

} // namespace Kestrova::Quarn
