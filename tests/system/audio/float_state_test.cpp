// Whatever floating-point state the driver's thread holds, the samples are those of the default state,
// and the driver finds its own state again when a buffer switch returns. A thread that calls the driver
// through the library, a host's or the driver's own, finds its x87 control word again too, and with it
// its `long double` results.
#include "system/audio/audio_path.h"
#include "system/audio/scheduling.h"

#include <cmath>
#include <cstring>
#include <optional>

#include <xmmintrin.h>

namespace Kestrova::Quarn {
namespace {

using Standin::Call;

// The control bits of MXCSR. The six lowest are flags, which any arithmetic raises.
constexpr uint32_t kFlags = 0x3F;
constexpr uint32_t kDefault = 0x1F80;
constexpr uint32_t kDenormalsAreZero = 0x40;
constexpr uint32_t kDown = 0x2000;
constexpr uint32_t kUp = 0x4000;
constexpr uint32_t kTowardZero = 0x6000;
constexpr uint32_t kFlushToZero = 0x8000;

uint32_t heldControl() {
    return _mm_getcsr() & ~kFlags;
}

// The x87 control words: the precision of a `long double`, and one of a `float` that rounds toward zero.
constexpr uint16_t kX87Extended = 0x037F;
constexpr uint16_t kX87SingleTowardZero = 0x0C7F;

uint16_t x87Control() {
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setX87Control(uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word));
}

/// 0.333333333333333333342 at the precision of a `long double`, 0.333333313465118408203 at a float's.
long double oneThird() {
    volatile long double three = 3;
    return 1 / three;
}
constexpr long double kOneThird = 1.0L / 3;

/// What the driver's thread holds when it calls the switch, and what one of its calls during the switch
/// leaves there. At the switch its x87 word is `kX87Extended`.
struct Holding {
    uint32_t atSwitch;
    std::optional<Call> changingCall = {};
    uint32_t leftByCall = kDefault;
    uint16_t x87LeftByCall = kX87Extended;
};

const Holding kHoldings[] = {
    {kDefault},
    {kDefault | kDown},
    {kDefault | kUp},
    {kDefault | kTowardZero},
    {kDefault | kFlushToZero | kDenormalsAreZero},
    {kDefault | kDown | kFlushToZero | kDenormalsAreZero},
    {kDefault, Call::getSamplePosition, kDefault | kDown},
    {kDefault | kUp, Call::getSamplePosition, kDefault | kTowardZero},
    {kDefault, Call::outputReady, kDefault | kUp},
    {kDefault | kTowardZero, Call::outputReady, kDefault | kDown | kFlushToZero},
    {kDefault, Call::getSamplePosition, kDefault, kX87SingleTowardZero},
    {kDefault | kUp, Call::outputReady, kDefault | kDown, kX87SingleTowardZero},
};

/// A value at the scale of the format, and the codes that the default state gives it in int16, int24 and
/// int32. Half-way cases of the kernel's sum round to even there, and go either way in another state.
struct Row {
    double scaled;
    std::array<int64_t, 3> codes;
};

const Row kSingleRows[] = {
    {0x1.fffffep-2, {1, 0, 1}}, // In int16 the client's 1.5258788e-05f.
    {-0x1.fffffep-2, {-1, 0, -1}},
    {2.5, {3, 3, 3}},
    {-2.5, {-3, -3, -3}},
    {8388609, {32767, 8388607, 8388610}},
    {-8388609, {-32768, -8388608, -8388610}},
    {8388610, {32767, 8388607, 8388610}},
    {-8388610, {-32768, -8388608, -8388610}},
    {1000.25, {1000, 1000, 1000}},
    {-0.75, {-1, -1, -1}},
    {0x1p-140, {0, 0, 0}}, // A denormal client sample.
};

const Row kDoubleRows[] = {
    {0x1.fffffffffffffp-2, {1, 1, 1}},
    {-0x1.fffffffffffffp-2, {-1, -1, -1}},
    {0x1.fffffep-2, {0, 0, 0}},
    {-0x1.fffffep-2, {0, 0, 0}},
    {2.5, {3, 3, 3}},
    {-2.5, {-3, -3, -3}},
    {8388609, {32767, 8388607, 8388609}},
    {-8388610.5, {-32768, -8388608, -8388611}},
    {1000.25, {1000, 1000, 1000}},
    {-0.75, {-1, -1, -1}},
};

constexpr std::array kBits = {16, 24, 32};
constexpr std::array kTypes = {OksaSampleType::int16, OksaSampleType::int24, OksaSampleType::int32};

int64_t codeAt(std::span<const std::byte> bytes, int bits, int32_t frame) {
    const int width = bits / 8;
    uint64_t word = 0;
    for (int index = 0; index < width; ++index)
        word |= std::to_integer<uint64_t>(bytes[frame * width + index]) << 8 * index;
    const int unused = 64 - bits;
    return static_cast<int64_t>(word << unused) >> unused;
}

/// The states that the host's thread may hold when it starts the manager, and with it our threads.
constexpr uint32_t kStartingStates[] = {kDefault, kDefault | kDown, kDefault | kUp, kDefault | kTowardZero};

/// What the client sets on the processing thread at the end of each of its blocks, where it must find it
/// again at the next.
constexpr uint32_t kClientStates[] = {kDefault, kDefault | kUp, kDefault | kTowardZero | kFlushToZero};

/// The int32 code that every switch brings in on the last input, and that a float of the default state
/// gives as 1.0: 0x7FFFFFC1 lies 63 below 2^31, and 65 above the float below.
constexpr int32_t kInputCode = 0x7FFFFFC1;
/// The int32 input.
constexpr int32_t kLastInput = kTypes.size() - 1;

/// What the starting thread's x87 word is, what the driver's calls on that thread leave there, and what
/// the client's code leaves on the processing thread.
constexpr uint16_t kX87AtStart = 0x0A7F; // A double's precision, rounding up.
constexpr uint16_t kX87LeftOnTheHostsThread = kX87SingleTowardZero;
constexpr uint16_t kX87OfTheClient = 0x0F7F; // A long double's precision, rounding toward zero.

template <class Sample>
void expectDefaultSamples(Mode mode, uint32_t startingState, uint32_t clientState,
                          std::span<const Row> rows) {
    // The driver asks about it up to the end of the rig.
    const Holding* holding = nullptr;
    Rig rig({.precision = static_cast<Precision>(sizeof(Sample))});
    rig.driver->configure([&](auto& settings) {
        settings.switching.direct = mode == Mode::direct;
        settings.setChannels(kTypes.size(), kTypes.size());
        for (std::size_t channel = 0; channel < kTypes.size(); ++channel)
            settings.inputs[channel].type = settings.outputs[channel].type = kTypes[channel];
    });
    // Worked out here, in the default state; the client's code runs in its own.
    std::vector<std::array<Sample, kBits.size()>> clientSamples(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t channel = 0; channel < kBits.size(); ++channel)
            clientSamples[row][channel] =
                static_cast<Sample>(std::ldexp(rows[row].scaled, 1 - kBits[channel]));
    const auto expectedInput = static_cast<Sample>(std::ldexp(kInputCode, -31));
    const auto rowAt = [&](int32_t frame) -> const Row& { return rows[frame % rows.size()]; };
    // The host's code, the client's callback and a port filter, finds the state that it left at its last
    // call, and at first the default MXCSR and the x87 word of a thread that the system starts afresh.
    int hostCalls = 0;
    const auto expectHostState = [&](const char* code) {
        const bool first = hostCalls++ == 0;
        EXPECT_EQ(heldControl(), first ? kDefault : clientState) << code;
        EXPECT_EQ(x87Control(), first ? initialX87Control() : kX87OfTheClient) << code;
    };
    rig.onProcess = [&](const ClientBlock& block) {
        expectHostState("the client");
        const std::span input = block.samples<Sample>(rig.input(kLastInput));
        for (int32_t frame = 0; frame < block.frames; ++frame)
            if (input[frame] != expectedInput) {
                ADD_FAILURE() << "block " << hostCalls - 1 << ", frame " << frame << ": input "
                              << std::hexfloat << input[frame] << " for " << expectedInput;
                break;
            }
        for (std::size_t channel = 0; channel < kBits.size(); ++channel) {
            const std::span samples = block.samples<Sample>(rig.output(static_cast<int32_t>(channel)));
            for (int32_t frame = 0; frame < block.frames; ++frame)
                samples[frame] = clientSamples[frame % rows.size()][channel];
        }
        _mm_setcsr(clientState);
        setX87Control(kX87OfTheClient);
    };

    rig.driver->misbehave([&](auto& faults) {
        faults.onCall = [&](Call call) {
            if (!holding) {
                // Whatever thread it is on, host's or ours, it must find its own state again.
                _mm_setcsr(kDefault | kDown | kFlushToZero);
                setX87Control(kX87LeftOnTheHostsThread);
            } else if (holding->changingCall == call) {
                _mm_setcsr(holding->leftByCall);
                setX87Control(holding->x87LeftByCall);
            }
        };
    });
    int buffer = 0;
    const auto feed = [&](const Standin::Period& period) {
        const std::span input = period.inputs[kLastInput];
        for (int32_t frame = 0; frame < period.frames; ++frame)
            std::memcpy(&input[frame * sizeof kInputCode], &kInputCode, sizeof kInputCode);
        _mm_setcsr(holding->atSwitch);
        setX87Control(kX87Extended);
    };
    const auto read = [&](const Standin::Period& period) {
        const uint32_t left = heldControl();
        const uint16_t leftX87 = x87Control();
        const long double third = oneThird();
        _mm_setcsr(kDefault);
        EXPECT_EQ(left, holding->atSwitch) << "the driver's own state, after switch " << buffer;
        EXPECT_EQ(leftX87, kX87Extended) << "the driver's own x87 word, after switch " << buffer;
        EXPECT_EQ(third, kOneThird) << "after switch " << buffer;
        if (constexpr int kPastTheFade = 3; buffer < kPastTheFade)
            return;
        for (std::size_t channel = 0; channel < kBits.size(); ++channel)
            for (int32_t frame = 0; frame < period.frames; ++frame)
                ASSERT_EQ(codeAt(period.outputs[channel], kBits[channel], frame), rowAt(frame).codes[channel])
                    << "switch " << buffer << ", " << kBits[channel] << " bits, scaled "
                    << rowAt(frame).scaled;
    };

    int filterCalls = 0;
    Filter filter([&](auto&&...) {
        expectHostState("a filter");
        ++filterCalls;
        _mm_setcsr(clientState);
        setX87Control(kX87OfTheClient);
    });

    _mm_setcsr(startingState);
    setX87Control(kX87AtStart);
    rig.openAndStart();
    const uint32_t leftAtStart = heldControl();
    const uint16_t leftX87AtStart = x87Control();
    _mm_setcsr(kDefault);
    setX87Control(kX87Extended);
    EXPECT_EQ(leftAtStart, startingState) << "the starting thread's own state";
    EXPECT_EQ(leftX87AtStart, kX87AtStart) << "the starting thread's own x87 word";
    // On an output first: a filter of an input runs before the conversions, and would leave the default
    // state there for block 0. One on an input joins it for the second round.
    ASSERT_EQ(rig.output(0)->addFilter(&filter, 0), kResultOk);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            ASSERT_EQ(rig.input(0)->addFilter(&filter, 0), kResultOk);
        }
        for (const Holding& each : kHoldings) {
            holding = &each;
            rig.step({feed, read});
            ++buffer;
        }
    }
    holding = nullptr;
    EXPECT_GT(filterCalls, 0);
    rig.input(0)->removeFilter(&filter);
    rig.output(0)->removeFilter(&filter);
    EXPECT_EQ(rig.blockCount, 2 * std::ssize(kHoldings) - 1);
}

using FloatState = testing::TestWithParam<Mode>;
QUARN_TEST_IN_EACH_MODE(FloatState);

TEST_P(FloatState, OfTheThreadsLeavesSinglePrecisionSamplesAsTheDefaultGivesThem) {
    for (const uint32_t startingState : kStartingStates)
        for (const uint32_t clientState : kClientStates) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << "started in " << startingState << ", the client in " << clientState);
            expectDefaultSamples<float>(GetParam(), startingState, clientState, kSingleRows);
        }
}

TEST_P(FloatState, OfTheThreadsLeavesDoublePrecisionSamplesAsTheDefaultGivesThem) {
    for (const uint32_t startingState : kStartingStates)
        for (const uint32_t clientState : kClientStates) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << "started in " << startingState << ", the client in " << clientState);
            expectDefaultSamples<double>(GetParam(), startingState, clientState, kDoubleRows);
        }
}

} // namespace
} // namespace Kestrova::Quarn
