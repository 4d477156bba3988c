/*
 * Supplies the byte comparison and the repeatable data that the kernel tests share. A Generator
 * draws everything from one engine with the default seed, so its values depend on the order of the
 * calls, and an extra draw shifts all that follow.
 */
#include "dsp/support.h"

namespace Kestrova::DSP {

// Compares bits, not values: 0 and -0 differ, and a NaN equals its own copy. With 4-byte elements,
// a first difference at byte 9 is reported as element 2.
testing::AssertionResult sameBytes(const void* actual, const void* expected, size_t size,
                                   size_t elementSize) {
    if (std::memcmp(actual, expected, size) == 0)
        return testing::AssertionSuccess();
    const auto* bytes = static_cast<const char*>(actual);
    const auto* differing = std::mismatch(bytes, bytes + size, static_cast<const char*>(expected)).first;
    return testing::AssertionFailure() << "the bits differ in element " << (differing - bytes) / elementSize;
}

Buffer<uint8_t> Generator::bytes(int count) {
    constexpr uint8_t kExtremes[] = {0x00, 0x7F, 0x80, 0xFF};
    Buffer<uint8_t> buffer(count);
    for (uint8_t& byte : buffer)
        byte = random() % 2 ? kExtremes[random() % std::size(kExtremes)] : static_cast<uint8_t>(random());
    return buffer;
}

// Both ends can occur, since the largest integers round up to 0x1p63 as a double.
double Generator::noise() {
    return static_cast<double>(static_cast<int64_t>(random())) * 0x1p-63;
}

template <class Sample>
Sample Generator::next(Signal signal, double fullScale) {
    using Limits = std::numeric_limits<Sample>;
    // The NaN that the processor itself makes, so it does not matter which of two an operation keeps.
    constexpr Sample kNan = -Limits::quiet_NaN();
    constexpr Sample kExtremes[] = {0,     Limits::denorm_min(), Limits::min(),
                                    1e20f, Limits::max(),        Limits::infinity()};
    const Sample sign = random() % 2 ? 1 : -1;

    if (signal == Signal::tame)
        return static_cast<Sample>(noise());
    if (signal == Signal::onlyNans || (signal == Signal::wild && random() % 16 == 0))
        return kNan;
    if (signal == Signal::wild && random() % 4 == 0)
        return sign * kExtremes[random() % std::size(kExtremes)];

    const double centres[] = {0, fullScale, std::round(noise() * fullScale), std::ldexp(1, random() % 26)};
    const double centre = centres[random() % std::size(centres)];
    // Lands up to two steps from the centre, in half steps: centre 128 with an offset of -0.5 and
    // a full scale of 128 gives 127.5 / 128.
    const auto boundary = static_cast<Sample>(sign * (centre + std::round(noise() * 4) / 2) / fullScale);
    return random() % 2 ? boundary : std::nextafter(boundary, static_cast<Sample>(noise()) * Limits::max());
}

template float Generator::next(Signal, double);
template double Generator::next(Signal, double);

} // namespace Kestrova::DSP
