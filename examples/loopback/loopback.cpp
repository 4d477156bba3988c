// A complete client of Quarn: it plays a quiet tone on a driver's first output for two seconds, and
// measures how long the tone takes to come back on the first input.
//
//   loopback LIBRARY [DRIVER_ID]
//
// What an application would bring itself, a timer and message objects, comes from standins/.
#include "standins/host.h"
#include "standins/module.h"

#include <quarn/device_manager.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace Kestrova;
using namespace Kestrova::Quarn;

namespace {

constexpr std::chrono::seconds kDuration{2};
constexpr double kToneHz = 440;
constexpr double kToneLevel = 0.05;
constexpr double kToneStartSeconds = 0.1; // Well after the fade-in of the start.
constexpr float kAudibleLevel = 0.005f;

/// The work on each block. It runs on the real-time thread, so it neither waits, allocates nor prints.
class Tone final : public Standin::Uncounted<IProcessCallback> {
public:
    Tone(IDeviceManager& manager, IPort& input, IPort& output)
        : manager(manager), input(input), output(output) {}

    void process(int64_t /*systemTimeNs*/, int64_t blockPosition, IProcessingList*) override {
        // A driver that resets may come back without a channel, or with another block size or rate.
        if (!input.isActive() || !output.isActive())
            return;
        const auto* in = static_cast<const float*>(input.getSampleBuffer()->getData());
        auto* out = static_cast<float*>(output.getSampleBuffer()->getData());
        const int32_t frames = manager.getBlockSize();
        const double rate = manager.getSampleRate();

        for (int32_t i = 0; i < frames; ++i) {
            const int64_t position = blockPosition + i;
            out[i] = toneAt(static_cast<double>(position) / rate - kToneStartSeconds);
            if (!playedAt && std::abs(out[i]) > kAudibleLevel)
                playedAt = position;
            if (playedAt && !heardAt && std::abs(in[i]) > kAudibleLevel)
                heardAt = position;
        }
        ++blocks;
    }

    // To be read after the stop.
    int64_t blocks = 0;
    std::optional<int64_t> playedAt;
    std::optional<int64_t> heardAt;

private:
    static float toneAt(double seconds) {
        const double phase = 2 * std::numbers::pi * kToneHz * seconds;
        return seconds < 0 ? 0 : static_cast<float>(kToneLevel * std::sin(phase));
    }

    IDeviceManager& manager;
    IPort& input;
    IPort& output;
};

/// Where a driver that refuses to open says why.
struct ErrorText final : Standin::Uncounted<IStringResult> {
    void setText(const char* newText) override { text = newText ? newText : ""; }
    std::string text = "it is not installed, or does not load";
};

void require(bool condition, const std::string& otherwise) {
    if (!condition)
        throw std::runtime_error(otherwise);
}

void listDrivers(IDeviceManager& manager) {
    for (int32_t index = 0; index < manager.getDriverCount(); ++index) {
        const std::filesystem::path name = manager.getDriverName(index); // For its UTF-16 conversion.
        std::cout << "Driver       " << name.string() << ", id " << manager.getDriverId(index) << '\n';
    }
}

/// Opens the driver with this id, or the first one for null.
Standin::Ref<IDevice> open(IDeviceManager& manager, const char* id) {
    require(manager.getDriverCount() > 0, "no driver is installed");
    const std::string chosen = id ? id : manager.getDriverId(0);

    ErrorText error;
    IDevice* const device = manager.createDevice(chosen.c_str(), &error);
    require(device, "cannot open the driver '" + chosen + "': " + error.text);
    std::cout << "Opened       " << chosen << std::endl;
    // A reference of our own keeps the device and its ports safe to call, should the driver vanish.
    return Standin::query<IDevice>(device);
}

void report(IDeviceManager& manager, IDevice& device, const Tone& tone) {
    int64_t inputLatency = 0;
    int64_t outputLatency = 0;
    device.getLatencies(&inputLatency, &outputLatency);

    std::cout << "Sample rate  " << manager.getSampleRate() << " Hz\n"
              << "Block size   " << manager.getBlockSize() << " frames\n"
              << "Latencies    " << inputLatency << " frames in, " << outputLatency << " frames out\n"
              << "Processed    " << tone.blocks << " blocks\n";
    if (tone.heardAt)
        std::cout << "Round trip   " << *tone.heardAt - *tone.playedAt << " frames, measured\n";
    else
        std::cout << "Round trip   unknown: the tone did not come back\n";
}

void play(IDeviceManager& manager, IDevice& device) {
    IPort* const input = device.getPort(PortDirection::input, 0);
    IPort* const output = device.getPort(PortDirection::output, 0);
    require(input && output, "the driver lacks an input or an output");
    input->setActive(true);
    output->setActive(true);

    Tone tone(manager, *input, *output);
    manager.setProcessCallback(&tone);
    require(manager.start() == kResultOk, "the driver does not start");
    std::this_thread::sleep_for(kDuration);
    manager.stop(/*immediate=*/false);
    manager.setProcessCallback(nullptr);

    report(manager, device, tone);
    require(tone.blocks > 0, "the driver delivered no audio");
}

/// Closes the device, unbinds the manager from the host, and releases it.
struct Terminator {
    void operator()(IDeviceManager* manager) const {
        manager->terminate();
        manager->release();
    }
};

void run(const char* libraryPath, const char* driverId) {
    const Standin::Module quarn(libraryPath);
    const Standin::Host host(quarn.factory());
    Standin::MessageListener listener(
        [](const Standin::Message& message) { std::cout << "Message      " << message << std::endl; });

    const auto factory = host.load<IDeviceManagerFactory>(kQuarnCategory, kDeviceManagerFactoryName);
    require(factory != nullptr, std::string(libraryPath) + " is not Quarn");
    const DeviceManagerSetup setup{.precision = Precision::float32};
    const std::unique_ptr<IDeviceManager, Terminator> manager(factory->createDeviceManager(&setup));
    require(manager && manager->initialize(host.context()) == kResultOk, "Quarn does not initialise");

    listDrivers(*manager);
    const Standin::Ref<IDevice> device = open(*manager, driverId);
    manager->setMessageListener(&listener);
    play(*manager, *device);
}

} // namespace

int main(int argc, char** argv) try {
    require(argc == 2 || argc == 3, "expected the arguments LIBRARY [DRIVER_ID]");
    run(argv[1], argc == 3 ? argv[2] : nullptr);
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::cerr << "loopback: " << error.what() << '\n';
    return EXIT_FAILURE;
}
