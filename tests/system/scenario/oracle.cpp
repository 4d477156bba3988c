/*
 * Writes a signal that depends on callback, channel and frame to the inputs, and compares the
 * outputs with what a copying client must yield. `feed` advances the callback number, and `judge`
 * then divides each output sample by the signal of the callback it should come from: a gain of 1
 * is exact, a slow change is a fade, and a jump is wrong. Inexact audio is forgiven for a number
 * of callbacks after a disturbance, and the first that comes later is kept as the lapse.
 */
#include "system/scenario/oracle.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Kestrova::Quarn::Scenario {

using Standin::Period;

namespace {

constexpr double kFadeSeconds = 0.005;

/// Between a half and the whole of full scale, with either sign.
double signal(uint64_t callback, std::size_t channel, int32_t frame) {
    uint64_t mixed = callback;
    for (const uint64_t part : {uint64_t{channel}, static_cast<uint64_t>(frame), uint64_t{1}}) {
        mixed = (mixed + part) * 0x2545F4914F6CDD1D;
        mixed ^= mixed >> 29;
    }
    // 14 bits on top of 0x4000 give 0x4000 to 0x7FFF, so 0.5 to just under 1. It is never 0, which
    // lets `listen` divide by it.
    const double magnitude = static_cast<double>(0x4000 + (mixed >> 50)) / 0x8000;
    return mixed & 1 ? magnitude : -magnitude;
}

/// The bytes of one sample in a half.
class Slot {
public:
    Slot(Period::Half half, const Coding& coding, int32_t frame)
        : coding(coding), size(Standin::sampleBytes(coding.type)), bytes(half.data() + frame * size) {}

    void write(double value) const {
        const uint32_t word = coding.bits ? static_cast<uint32_t>(static_cast<int32_t>(value * fullScale()))
                                          : std::bit_cast<uint32_t>(static_cast<float>(value));
        // `place` counts from the lowest byte: of 0x1234 in two bytes, 0x34 goes first, or last
        // when big-endian.
        for (int place = 0; place < size; ++place)
            byteAt(place) = static_cast<std::byte>(word >> 8 * place);
    }

    double read() const {
        uint32_t word = 0;
        for (int place = 0; place < size; ++place)
            word |= std::to_integer<uint32_t>(byteAt(place)) << 8 * place;
        if (!coding.bits)
            return std::bit_cast<float>(word);
        // Shifting up and back extends the sign: with 24 bits 0xC00000 becomes -0x400000, which
        // reads as -0.5.
        const int unused = 32 - coding.bits;
        return (static_cast<int32_t>(word << unused) >> unused) / fullScale();
    }

private:
    double fullScale() const { return 1U << (coding.bits - 1); }
    std::byte& byteAt(int place) const { return bytes[coding.bigEndian ? size - 1 - place : place]; }

    const Coding& coding;
    const std::ptrdiff_t size;
    std::byte* const bytes;
};

/// Whether `gain` can follow on `before` in a fade.
bool isFadeStep(double before, double gain) {
    constexpr double kRounding = 0.001;
    // 1 / (32000 * 0.005) is 1/160, so the gain may move by 0.00625 per frame, plus the rounding.
    constexpr double kSteepest = 1 / (kLowestRate * kFadeSeconds);
    return gain >= -kRounding && gain <= 1 + kRounding && std::abs(gain - before) <= kSteepest + kRounding;
}

} // namespace

void Oracle::feed(const Period& period) {
    ++callback;
    for (std::size_t channel = 0; channel < period.inputs.size(); ++channel)
        for (int32_t frame = 0; !period.inputs[channel].empty() && frame < period.frames; ++frame)
            Slot(period.inputs[channel], wiring.inputs[channel], frame)
                .write(signal(callback, channel, frame));
}

// Listening

std::optional<std::string> Oracle::judge(const Period& period) {
    Sound sound = listen(period, wiring.delay.value_or(0));
    int32_t delay = wiring.delay.value_or(0);
    if (!wiring.delay && sound != Sound::exact) {
        // A fade or silence does not settle the delay, so both are tried and the better result
        // counts. Exact audio then fixes it.
        sound = std::min(sound, listen(period, 1));
        delay = 1;
    }
    if (sound == Sound::wrong)
        return describe(period, "an output is neither exact audio, nor a fade, nor silence") +
               explain(period);

    if (sound == Sound::exact) {
        wiring.delay = delay;
        delayConfirmed = fadedIn = true;
    }
    // A fade-in moves on only with the blocks that run, so a disturbance may leave all of it for later.
    const auto fadeCallbacks = static_cast<int32_t>(std::ceil(kHighestRate * kFadeSeconds / period.frames));
    // With 64 frames a fade-in takes up to 480 / 64, rounded up to 8 callbacks, so 18 are allowed
    // until the first exact one and 10 afterwards.
    allowance = kCallbacksToRecover + (fadedIn ? 0 : fadeCallbacks);

    if (++calmCallbacks > allowance && sound != Sound::exact && !firstLapse)
        firstLapse = describe(period, "the audio is not exact");
    return std::nullopt;
}

Oracle::Sound Oracle::listen(const Period& period, int32_t delay) const {
    Sound worst = Sound::exact;
    for (std::size_t channel = 0; channel < period.outputs.size(); ++channel)
        if (!period.outputs[channel].empty())
            worst = std::max(worst, listen(period, delay, channel));
    return worst;
}

Oracle::Sound Oracle::listen(const Period& period, int32_t delay, std::size_t channel) const {
    const bool hasInput = channel < period.inputs.size() && !period.inputs[channel].empty();
    bool exact = true;
    std::optional<double> gainBefore;
    for (int32_t frame = 0; frame < period.frames; ++frame) {
        const double heard = Slot(period.outputs[channel], wiring.outputs[channel], frame).read();
        // An output without an input has to be silent.
        if (!hasInput) {
            if (heard != 0)
                return Sound::wrong;
            continue;
        }
        // Half the signal is a gain of 0.5, and the wrong sign gives a negative one. The first
        // frame has no predecessor and is compared with itself, so only its range is checked.
        const double gain = heard / signal(callback - delay, channel, frame);
        if (!isFadeStep(gainBefore.value_or(gain), gain))
            return Sound::wrong;
        exact &= gain == 1;
        gainBefore = gain;
    }
    return exact ? Sound::exact : Sound::fadeOrSilence;
}

std::string Oracle::describe(const Period& period, const char* finding) const {
    // The lower half of the number counts within the stream; the upper half is the serial.
    return std::string(finding) + " in callback " + std::to_string(static_cast<uint32_t>(callback)) +
           " of its stream, " + std::to_string(calmCallbacks) + " after the last disturbance (position " +
           std::to_string(period.position) + ", " + std::to_string(period.frames) + " frames, delay " +
           (wiring.delay ? std::to_string(*wiring.delay) : "unknown") + ')';
}

/// Names the delay that would fit each output, since old audio is the likeliest fault.
std::string Oracle::explain(const Period& period) const {
    constexpr int32_t kOldest = 64;
    std::string text;
    for (std::size_t channel = 0; channel < period.outputs.size(); ++channel) {
        if (period.outputs[channel].empty())
            continue;
        int32_t delay = 0;
        while (delay <= kOldest && listen(period, delay, channel) == Sound::wrong)
            ++delay;
        text += "; output " + std::to_string(channel) + " fits " +
                (delay <= kOldest ? "delay " + std::to_string(delay) : "no delay");
    }
    return text;
}

// What else happens to the stream

void Oracle::noteChangeOfMode() {
    if (!delayConfirmed)
        wiring.delay.reset();
}

void Oracle::noteRestart() {
    noteDisturbance();
    // The next fade-in needs the longer allowance again, and a lapse seen before the cut is
    // forgiven.
    fadedIn = false;
    firstLapse.reset();
}

bool Oracle::hasHeardEnough() const {
    constexpr int32_t kCallbacksToProve = 6; // Twice around the longest FIFO.
    // With an allowance of 10 that is 16 calm callbacks.
    return calmCallbacks >= allowance + kCallbacksToProve;
}

} // namespace Kestrova::Quarn::Scenario
