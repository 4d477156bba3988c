// Every sample type of a driver, into the client's precision and out of it.
#include "system/audio/audio_path.h"
#include "system/codings.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Kestrova::Quarn {
namespace {

using enum OksaSampleType;

constexpr auto kUnknownType = static_cast<OksaSampleType>(20);
/// No kernel's stride divides it.
constexpr int32_t kFrames = 263;

/// A block of noise with both extremes in it, in steps that the type and the client can both hold.
template <class Sample>
std::vector<Sample> signalOf(const Coding& coding, int64_t seed) {
    const int bits = std::min(coding.bits ? coding.bits : 24, std::numeric_limits<Sample>::digits);
    const int64_t fullScale = int64_t{1} << (bits - 1);
    std::mt19937_64 noise(seed);
    std::vector<Sample> samples;
    const auto add = [&](int64_t steps) {
        samples.push_back(std::ldexp(static_cast<Sample>(steps), 1 - bits));
    };
    for (const int64_t steps : {-fullScale, fullScale - 1, int64_t{-1}, int64_t{1}})
        add(steps);
    while (samples.size() < kFrames)
        add(static_cast<int64_t>(noise()) >> (64 - bits));
    return samples;
}

template <class Sample>
std::vector<std::byte> encode(const Coding& coding, const std::vector<Sample>& samples) {
    const int width = Standin::sampleBytes(coding.type);
    std::vector<std::byte> bytes;
    for (const double sample : samples) {
        const int64_t word = coding.bits ? std::llround(std::ldexp(sample, coding.bits - 1))
                                         : std::bit_cast<int32_t>(static_cast<float>(sample));
        for (int index = 0; index < width; ++index)
            bytes.push_back(
                static_cast<std::byte>(word >> 8 * (coding.bigEndian ? width - 1 - index : index)));
    }
    return bytes;
}

/// One device has them all, behind a channel of an unknown type.
void offerEveryType(Rig& rig, Mode mode) {
    rig.driver->configure([&](auto& settings) {
        settings.bufferSize = kFrames;
        settings.switching.direct = mode == Mode::direct;
        settings.setChannels(1 + kCodings.size(), 1 + kCodings.size(), kUnknownType);
        for (std::size_t index = 1; const Coding& coding : kCodings) {
            settings.inputs[index].type = settings.outputs[index].type = coding.type;
            ++index;
        }
    });
}

/// The two directions carry different signals, so that no fault on the way in can be undone on the way out.
template <class Sample>
void expectExactSamples(Mode mode) {
    Rig rig({.precision = static_cast<Precision>(sizeof(Sample))});
    offerEveryType(rig, mode);

    int64_t buffer = 0;
    const auto eachType = [](auto visit) {
        for (int32_t channel = 1; const Coding& coding : kCodings)
            visit(channel++, coding);
    };
    const auto incoming = [&](int32_t channel, const Coding& coding) {
        return signalOf<Sample>(coding, 100 * buffer + channel);
    };
    const auto outgoing = [&](int32_t channel, const Coding& coding, int64_t buffersAgo) {
        return signalOf<Sample>(coding, -100 * (buffer - buffersAgo) - channel);
    };
    const auto isZero = [](auto value) { return value == decltype(value){}; };

    const auto feed = [&](const Standin::Period& period) {
        std::ranges::fill(period.inputs[0], std::byte{0x55});
        eachType([&](int32_t channel, const Coding& coding) {
            std::ranges::copy(encode(coding, incoming(channel, coding)), period.inputs[channel].begin());
        });
    };
    rig.onProcess = [&](const ClientBlock& block) {
        for (IPort* const unknown : {rig.input(0), rig.output(0)}) {
            EXPECT_TRUE(std::ranges::all_of(block.samples<Sample>(unknown), isZero));
            std::ranges::fill(block.samples<Sample>(unknown), Sample{0.5});
        }
        eachType([&](int32_t channel, const Coding& coding) {
            EXPECT_TRUE(
                std::ranges::equal(block.samples<Sample>(rig.input(channel)), incoming(channel, coding)))
                << "input " << channel;
            const std::span output = block.samples<Sample>(rig.output(channel));
            EXPECT_TRUE(std::ranges::all_of(output, isZero)) << "left over in output " << channel;
            std::ranges::copy(outgoing(channel, coding, 0), output.begin());
        });
    };
    const auto read = [&](const Standin::Period& period) {
        EXPECT_TRUE(std::ranges::all_of(period.outputs[0], isZero));
        if (constexpr int64_t kPastTheFade = 3; buffer >= kPastTheFade)
            eachType([&](int32_t channel, const Coding& coding) {
                const auto due = encode(coding, outgoing(channel, coding, mode == Mode::direct ? 0 : 1));
                EXPECT_TRUE(std::ranges::equal(period.outputs[channel], due)) << "output " << channel;
            });
    };

    rig.openAndStart();
    for (; buffer < 10; ++buffer)
        rig.step({feed, read});
    EXPECT_EQ(rig.blockCount, 9);
    rig.tick();
    for (const std::string& id : rig.takeMessageIds())
        EXPECT_TRUE(id == kBlockSizeChanged || id == kLatencyChanged) << id;
}

using SampleTypes = testing::TestWithParam<Mode>;
QUARN_TEST_IN_EACH_MODE(SampleTypes);

TEST_P(SampleTypes, AreExactInSinglePrecision) {
    expectExactSamples<float>(GetParam());
}

TEST_P(SampleTypes, AreExactInDoublePrecision) {
    expectExactSamples<double>(GetParam());
}

TEST_P(SampleTypes, AreNotConvertedForAnyOtherPrecision) {
    Rig rig({.precision = static_cast<Precision>(2)});
    rig.driver->configure([](auto& settings) { settings.switching.direct = GetParam() == Mode::direct; });
    rig.onProcess = [&](const ClientBlock& block) {
        EXPECT_EQ(block.samples<int16_t>(rig.input(0))[0], 0);
        std::ranges::fill(block.samples<int16_t>(rig.output(0)), 0x5555);
    };
    rig.openAndStart();
    rig.steps(4, {[](const auto& period) { std::ranges::fill(period.inputs[0], std::byte{0x55}); },
                  [](const auto& period) { EXPECT_EQ(period.outputs[0].back(), std::byte{}); }});
    EXPECT_EQ(rig.blockCount, 3);
}

} // namespace
} // namespace Kestrova::Quarn
