// What a well-behaved loopback device can be like.
#pragma once

#include <quarn/driver.h>
#include <quarn/driver_extensions.h>

#include <optional>
#include <string>
#include <vector>

namespace Standin {

using namespace Kestrova::Quarn;

struct LoopbackChannel {
    std::string name;
    OksaSampleType type = OksaSampleType::int32; ///< Any code, also one that the library does not know.
    int32_t group = 0;

    // Only told through `IOksaChannelDetails`.
    std::u16string wideName = {};
    std::string name8 = {};
    int32_t validBits = 0;
    uint32_t detailValue = 0;
};

/// Channels named "`prefix` 1" and so on.
inline std::vector<LoopbackChannel> numberedChannels(const std::string& prefix, int count,
                                                     OksaSampleType type = OksaSampleType::int32) {
    std::vector<LoopbackChannel> channels;
    for (int number = 1; number <= count; ++number)
        channels.push_back({prefix + ' ' + std::to_string(number), type});
    return channels;
}

/// The size of one sample. A type that the library does not know takes 8 bytes.
constexpr int sampleBytes(OksaSampleType type) {
    using enum OksaSampleType;
    switch (type) {
    case int16:
    case int16BigEndian: return 2;
    case int24:
    case int24BigEndian: return 3;
    case int32:
    case int32BigEndian:
    case float32:
    case float32BigEndian:
    case int16In32:
    case int16In32BigEndian:
    case int18In32:
    case int18In32BigEndian:
    case int20In32:
    case int20In32BigEndian:
    case int24In32:
    case int24In32BigEndian: return 4;
    }
    return 8;
}

/// As it comes, a plain stereo device in direct mode that runs by itself.
///
/// What is written to output n at sample position p is on input n at p + `roundTrip()`, bit for bit,
/// when both channels have buffers and the same sample type. Any other input is silent. A change
/// counts at once, unless noted.
struct LoopbackSettings {
    /// How a driver owns up to a feature.
    enum class Support { none, answersProbe, refusesProbe };

    // A driver object keeps these as they were when it was created: a change needs a reset.
    std::string name = "Quarn Loopback";
    std::vector<LoopbackChannel> inputs = numberedChannels("In", 2);
    std::vector<LoopbackChannel> outputs = numberedChannels("Out", 2);
    int32_t bufferSize = 256; ///< The preferred size; `createBuffers` takes any.

    void setChannels(int inputCount, int outputCount, OksaSampleType type = OksaSampleType::int32) {
        inputs = numberedChannels("In", inputCount, type);
        outputs = numberedChannels("Out", outputCount, type);
    }

    /// Null for a channel that does not exist.
    const LoopbackChannel* findChannel(bool isInput, int32_t channel) const {
        const auto& channels = isInput ? inputs : outputs;
        return channel >= 0 && channel < std::ssize(channels) ? &channels[channel] : nullptr;
    }

    // Each latency is one buffer and this many frames. A change is reported at once, and is heard
    // after the next `createBuffers`.
    int32_t extraInputLatency = 0;
    int32_t extraOutputLatency = 0;

    /// The sum of the reported latencies.
    int32_t roundTrip() const { return 2 * bufferSize + extraInputLatency + extraOutputLatency; }

    // The clock. The library's choices show here too.
    double sampleRate = 48000;
    std::vector<double> sampleRates = {44100, 48000, 88200, 96000, 176400, 192000};
    struct ClockSource {
        int32_t index;
        std::string name;
    };
    std::vector<ClockSource> clockSources = {{0, "Internal"}};
    int32_t clockSource = 0; ///< The index of the current one; any other number for none.

    // Read at each start.
    bool stepped = false; ///< No thread of its own: a buffer switch is a call of `step`.
    int64_t startPosition = 0;

    /// Read at each buffer switch.
    struct Switching {
        bool direct = true;    ///< Else the library goes through its FIFOs.
        bool withTime = false; ///< `bufferSwitchWithTime`, the only form that carries time code.
        bool loop = true;      ///< Else the driver touches no sample, and costs a benchmark nothing.
        /// While its reading is on, the time code is the sample position plus this offset.
        int64_t timeCodeOffset = 0;
        uint32_t timeCodeFlags = OksaTimeCode::kValid | OksaTimeCode::kRunning;
    } switching;

    // Optional commands.
    bool outputReady = true;
    bool reportsOverloads = false;
    Support timeCode = Support::none;
    Support directMonitoring = Support::none;
    std::optional<OksaInternalBuffers> internalBuffers;

    // Optional interfaces.
    struct Monitoring {
        bool offered = false;
        float minimumGain = 0;
        float maximumGain = 2;
        uint64_t routesResult = 0; ///< What `setMonitorRoutes` leaves in its list.
    } monitoring;
    struct Details {
        bool offered = false;
        std::vector<std::u16string> groupNames;
        uint32_t statusFlag = 0;
        int32_t option = 1; ///< The one option that is set.
        uint32_t timingMode = 0;
    } details;
    struct Ratio {
        bool offered = false;
        double minimum = 0.9;
        double maximum = 1.1;
    } ratio;
    bool offersHandles = false;

    // The library's plug-in factory, which offers the driver under `name`.
    std::string category = kOksaDriverCategory;
    bool unicodeFactory = true; ///< It answers `IPluginFactory2` and `IPluginFactory3`.
};

} // namespace Standin
