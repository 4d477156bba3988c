// Times the kernels that a device calls, against the scalar reference and against `memcpy`, and the
// input kernels also against VOLK, a library of vector kernels, where it has one with the same bits.
//
// The output kernels run without `clearSource`, which would leave them nothing but silence to
// convert. What clearing adds is the row of `fillAlternating`.
//
// The fade, `splitWithGainRamp`, rises from zero within the block. That is its slowest case: its
// running sum has to be added frame by frame wherever it passes a power of two.
#include "best_times.h"
#include "dsp/generic/builds.h"
#include "dsp/reference.h"

#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace Kestrova::Bench {
namespace {

using namespace DSP;
using namespace DSP::Reference;

constexpr int kBlockSizes[] = {64, 256, 1024};
constexpr int kMostFrames = 1024;

/// The buffers and the arguments of one call. The compiler may assume nothing about them.
template <class Sample>
struct Block {
    Block(int count, Format format) : frames(count) {
        std::minstd_rand random;
        std::uniform_real_distribution<Sample> noise(-1, 1);
        for (Sample& sample : client)
            sample = noise(random);
        encode<Sample>(format, {client, 1}, {}, driver, kMostFrames);
    }

    alignas(4096) Sample client[kMostFrames];
    alignas(64) uint8_t driver[kMostFrames * sizeof(double)];
    alignas(64) float staged[kMostFrames]; ///< For a peer that reaches float64 by way of float32.
    int frames;
    int shift = 0;
    float gain = 1;
    Sample zero = 0;

    /// Where a fade goes: repeated in place, it would wear the samples down to denormals.
    Sample* faded() { return reinterpret_cast<Sample*>(driver); }
};

std::string nameOf(const std::string& row, int frames, const char* contender) {
    return row + '/' + std::to_string(frames) + '/' + contender;
}

template <class Sample, class Call>
void addContender(const std::string& row, const char* contender, Format format, Call call) {
    for (const int frames : kBlockSizes)
        benchmark::RegisterBenchmark(nameOf(row, frames, contender).c_str(), [=](benchmark::State& state) {
            Block<Sample> block(frames, format);
            for (auto _ : state) {
                benchmark::DoNotOptimize(&block);
                call(block);
            }
        });
}

template <class Sample>
using Contender = std::function<void(Block<Sample>&)>;

/// Whether two contenders leave the same bits in the client's buffer, at every block size.
template <class Sample>
bool agree(Format format, const Contender<Sample>& one, const Contender<Sample>& other) {
    for (const int frames : kBlockSizes) {
        auto a = std::make_unique<Block<Sample>>(frames, format),
             b = std::make_unique<Block<Sample>>(frames, format);
        one(*a);
        other(*b);
        if (std::memcmp(a->client, b->client, frames * sizeof(Sample)) != 0)
            return false;
    }
    return true;
}

/// VOLK's way from integers in the format to client samples, for the gain of 1 that the blocks have:
/// it swaps the bytes in place, converts to float32, and widens to float64, as far as the format
/// needs. None where a chain of its kernels would round otherwise than ours, as from int32 to float64.
template <class Sample, Format kFormat>
Contender<Sample> volkDecoder() {
    constexpr bool kFloats = std::is_same_v<Sample, float>;
    if constexpr (kFormat.isFloat() || (kFormat.bytes != 2 && kFormat.bytes != 4) ||
                  (kFormat.bytes == 4 && !kFloats))
        return {};
    else
        return [](Block<Sample>& b) {
            const auto frames = static_cast<unsigned>(b.frames);
            float* floats = b.staged;
            if constexpr (kFloats)
                floats = b.client;
            if constexpr (kFormat.bytes == 2) {
                auto* samples = reinterpret_cast<int16_t*>(b.driver);
                if constexpr (kFormat.swapped)
                    volk_16u_byteswap(reinterpret_cast<uint16_t*>(samples), frames);
                volk_16i_s32f_convert_32f(floats, samples, 0x1p15f, frames);
            } else {
                auto* samples = reinterpret_cast<int32_t*>(b.driver);
                if constexpr (kFormat.swapped)
                    volk_32u_byteswap(reinterpret_cast<uint32_t*>(samples), frames);
                volk_32i_s32f_convert_32f(floats, samples, 0x1p31f, frames);
            }
            if constexpr (!kFloats)
                volk_32f_convert_64f(b.client, floats, frames);
        };
}

/// The rows of the table. Each has a kernel and its reference as contenders, and some a peer.
class Rows {
public:
    Rows() {
        addContender<float>("float", "memcpy", kFloat32,
                            [](auto& b) { std::memcpy(b.driver, b.client, b.frames * sizeof(float)); });
        addPrecision<float>("float32 ");
        addPrecision<double>("float64 ");
    }

    std::vector<std::string> names;

private:
    template <class Sample>
    void addPrecision(const std::string& precision) {
        using From = IIntegerToSampleConverter<Sample>;
        using To = ISampleToIntegerConverter<Sample>;
        using Floats = IFloat32SampleConverter<Sample>;
        addFormat<Sample, kInt16>(precision, "Int16", &From::fromInt16, &To::toInt16);
        addFormat<Sample, kInt16.reversed()>(precision, "Int16Swapped", &From::fromInt16Swapped,
                                             &To::toInt16Swapped);
        addFormat<Sample, kInt24>(precision, "Int24", &From::fromInt24, &To::toInt24);
        addFormat<Sample, kInt24.reversed()>(precision, "Int24Swapped", &From::fromInt24Swapped,
                                             &To::toInt24Swapped);
        addFormat<Sample, kInt32>(precision, "Int32", &From::fromInt32, &To::toInt32);
        addFormat<Sample, kInt32.reversed()>(precision, "Int32Swapped", &From::fromInt32Swapped,
                                             &To::toInt32Swapped);
        addFormat<Sample, kClippedFloat32>(precision, "Float32", &Floats::fromFloat32, &Floats::toFloat32);
        addFormat<Sample, kClippedFloat32.reversed()>(precision, "Float32Swapped",
                                                      &Floats::fromFloat32Swapped, &Floats::toFloat32Swapped);

        IBufferOps<Sample>* bufferOps = primitives.impl.get();
        add<Sample>(
            precision + "fillAlternating", kFloat32,
            [=](auto& b) { bufferOps->fillAlternating(b.frames, b.client, b.zero); },
            [](auto& b) { fillAlternating(b.frames, b.client, b.zero); });

        ISplitter<Sample>* splitter = splitters.impl.get();
        add<Sample>(
            precision + "splitWithGainRamp", kFloat32,
            [=](auto& b) {
                splitter->splitWithGainRamp(b.frames, b.frames, b.client, b.faded(), nullptr, nullptr,
                                            nullptr, 0, 0, fadeStep(b.frames));
            },
            [](auto& b) { ramp(b.frames, b.frames, b.client, b.faded(), 0, fadeStep(b.frames)); });
    }

    /// Nearly a whole fade-in within the block, by a step that is no power of two.
    static float fadeStep(int frames) { return 1.f / (frames + 4); }

    template <class Sample, Format kFormat, class From, class To, class Input, class Output>
    void addFormat(const std::string& precision, const char* format, Input From::*input, Output To::*output) {
        constexpr bool kTakesShift = kFormat.bytes == 4 && !kFormat.isFloat();
        From* from = converter.impl.get();
        const Contender<Sample> decoder = [=](auto& b) {
            if constexpr (kTakesShift)
                (from->*input)(b.driver, b.client, b.frames, b.shift, b.gain);
            else
                (from->*input)(b.driver, b.client, b.frames, b.gain);
        };
        add<Sample>(precision + "from" + format, kFormat, decoder, decodeByReference<Sample, kFormat>,
                    volkDecoder<Sample, kFormat>());

        To* to = converter.impl.get();
        add<Sample>(
            precision + "to" + format, kFormat,
            [=](auto& b) {
                if constexpr (kTakesShift)
                    (to->*output)(b.client, b.driver, b.frames, false, b.shift, b.gain);
                else
                    (to->*output)(b.client, b.driver, b.frames, false, b.gain);
            },
            encodeByReference<Sample, kFormat>);
    }

    // Flattened for one format, the reference is as fast as a plain loop written for that format.

    template <class Sample, Format kFormat>
    [[gnu::flatten]] static void decodeByReference(Block<Sample>& b) {
        decode(kFormat, b.driver, b.client, b.frames, b.gain);
    }

    template <class Sample, Format kFormat>
    [[gnu::flatten]] static void encodeByReference(Block<Sample>& b) {
        benchmark::DoNotOptimize(encode<Sample>(kFormat, {b.client, b.gain}, {}, b.driver, b.frames));
    }

    template <class Sample, class Kernel, class Scalar>
    void add(const std::string& row, Format format, Kernel kernel, Scalar reference,
             const Contender<Sample>& peer = {}) {
        names.push_back(row);
        addContender<Sample>(row, "kernel", format, kernel);
        addContender<Sample>(row, "reference", format, reference);
        if (!peer)
            return;
        // A comparison with other results would tell nothing.
        if (!agree<Sample>(format, kernel, peer)) {
            std::fprintf(stderr, "VOLK gives other results than the kernel of %s\n", row.c_str());
            std::exit(EXIT_FAILURE);
        }
        addContender<Sample>(row, "VOLK", format, peer);
    }

    const ConverterHolder converter{Isa::GEN};
    const PrimitivesHolder primitives{Isa::GEN};
    const SplittersHolder splitters{Isa::GEN};
};

/// Not a number for what a filter left out.
double timeOf(const BestTimes& times, const std::string& row, int frames, const char* contender) {
    const auto found = times.find(nameOf(row, frames, contender));
    return found == times.end() ? NAN : found->second;
}

double geometricMean(const std::vector<double>& values) {
    double sumOfLogs = 0;
    for (const double value : values)
        sumOfLogs += std::log(value);
    return std::exp(sumOfLogs / static_cast<double>(values.size()));
}

void printSummary(const std::vector<double>& speedUps, const std::vector<double>& toPeers) {
    if (!speedUps.empty())
        std::printf("speed-up: geometric mean %.1f, least %.1f\n", geometricMean(speedUps),
                    std::ranges::min(speedUps));
    if (!toPeers.empty())
        std::printf("time of VOLK's: geometric mean %.2f, most %.2f\n", geometricMean(toPeers),
                    std::ranges::max(toPeers));
}

void printTable(const std::vector<std::string>& rows, const BestTimes& times, int frames) {
    const double copy = timeOf(times, "float", frames, "memcpy");
    std::printf("\n%d frames; memcpy of as many float32 samples takes %.1f ns\n", frames, copy);
    std::printf("%-28s %10s %14s %10s %12s %10s %15s\n", "", "kernel, ns", "reference, ns", "speed-up",
                "in memcpys", "VOLK, ns", "time of VOLK's");

    std::vector<double> speedUps, toPeers;
    for (const std::string& row : rows) {
        const double kernel = timeOf(times, row, frames, "kernel"),
                     reference = timeOf(times, row, frames, "reference"),
                     peer = timeOf(times, row, frames, "VOLK");
        const double speedUp = reference / kernel;
        if (std::isnan(speedUp))
            continue;
        std::printf("%-28s %10.1f %14.1f %10.1f %12.1f", row.c_str(), kernel, reference, speedUp,
                    kernel / copy);
        speedUps.push_back(speedUp);
        if (std::isnan(peer)) {
            std::printf("\n");
            continue;
        }
        std::printf(" %10.1f %15.2f\n", peer, kernel / peer);
        toPeers.push_back(kernel / peer);
    }
    printSummary(speedUps, toPeers);
}

} // namespace
} // namespace Kestrova::Bench

int main(int argc, char** argv) {
    using namespace Kestrova::Bench;
    const Rows rows;
    const BestTimes times = measureBestTimes(argc, argv);
    std::printf("\nThe generic sets, in their %s build; VOLK's kernels for its machine %s\n",
                Kestrova::DSP::canRunAvx2Build() ? "AVX2" : "baseline", volk_get_machine());
    for (const int frames : kBlockSizes)
        printTable(rows.names, times, frames);
}
