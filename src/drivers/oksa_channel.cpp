#include "drivers/oksa_channel.h"

#include "drivers/texts.h"

#include <cstring>

namespace Kestrova::Quarn {
namespace {

const char16_t* orEmpty(const char16_t* text) {
    return text ? text : u"";
}

} // namespace

OksaChannel::OksaChannel(int32_t channel, OksaSampleType type, int32_t validBits, int32_t group,
                         const char16_t* name, const char* name8, const char16_t* groupName,
                         uint32_t detailValue)
    : channel(channel), group(group), detailValue(detailValue), type(type), format(describe(type, validBits)),
      name8Derived(!name8 || !*name8), groupName(orEmpty(groupName)) {
    setName(name);
    setName8(name8Derived ? narrow(getName()) : name8);
}

OksaChannel::Format OksaChannel::describe(OksaSampleType type, int32_t validBits) {
    using enum OksaSampleType;
    const bool bigEndian = type < int16;
    const auto filling = [&](int32_t bits, bool isFloat) {
        return Format{static_cast<uint32_t>(bits), 0, validBits != 0 ? validBits : bits, bigEndian, isFloat};
    };
    const auto lowAligned = [&](int32_t container, int32_t bits) {
        return Format{static_cast<uint32_t>(container), static_cast<uint32_t>(container - bits), bits,
                      bigEndian, false};
    };

    // clang-format off
    switch (type) {
    case int16:     case int16BigEndian:     return lowAligned(16, 16);
    case int24:     case int24BigEndian:     return filling(24, false);
    case int32:     case int32BigEndian:     return filling(32, false);
    case float32:   case float32BigEndian:   return filling(32, true);
    case int16In32: case int16In32BigEndian: return lowAligned(32, 16);
    case int18In32: case int18In32BigEndian: return lowAligned(32, 18);
    case int20In32: case int20In32BigEndian: return lowAligned(32, 20);
    case int24In32: case int24In32BigEndian: return lowAligned(32, 24);
    }
    // clang-format on
    return {.containerBits = 0, .shiftBits = 0, .validBits = validBits, .bigEndian = true, .float32 = false};
}

void OksaChannel::setName(const char16_t* text) {
    name = pastNames.emplace(orEmpty(text)).first->c_str();
}

void OksaChannel::setName8(std::string text) {
    name8 = pastNames8.insert(std::move(text)).first->c_str();
}

void OksaChannel::appendName(const char16_t* text) {
    setName((std::u16string(getName()) + orEmpty(text)).c_str());
    if (name8Derived)
        setName8(narrow(getName()));
}

void OksaChannel::setBuffers(void* half0, void* half1) {
    buffer0 = half0;
    buffer1 = half1;
}

void OksaChannel::clearBuffers(int32_t frames) {
    clearBuffer(0, frames);
    clearBuffer(1, frames);
}

void OksaChannel::clearBuffer(int32_t bufferIndex, int32_t frames) {
    if (void* const half = getBuffer(bufferIndex); half && frames > 0)
        std::memset(half, 0, static_cast<size_t>(frames) * bytesPerSample());
}

} // namespace Kestrova::Quarn
