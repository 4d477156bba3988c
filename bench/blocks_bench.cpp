// Times the whole way of one block through the built library: from the driver's buffer switch until
// the output has been converted, with a client that does nothing, on int32 samples.
//
// The floor is what any design with a processing thread must pay: the same driver, whose callback makes
// nothing but a bare round trip over two of the library's semaphores. So the driver's own cost is in
// the floor as it is in the path. Every thread has the processor and the priority of the library's.
#include "platform/sync.h"
#include "platform/thread.h"
#include "standins/host.h"
#include "standins/loopback/device.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "standins/module.h"

#include <quarn/device_manager.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>

#include <malloc.h>
#include <sched.h>

namespace Kestrova::Bench {
namespace {

using namespace Quarn;
using namespace Standin;
using Clock = std::chrono::steady_clock;

// Other work on the machine comes and goes, so the contenders take turns in short bursts, and each
// case is visited again in every round.
constexpr int kRounds = 10;
constexpr int kBurstsPerRound = 40;
constexpr int kRunsPerBurst = 50;
constexpr int kWarmUpRuns = 4; ///< Before each burst, and not timed.

void require(bool condition, const char* otherwise) {
    if (!condition)
        throw std::runtime_error(otherwise);
}

/// Puts the calling thread where the library puts its own, and as far up as the user's rights allow.
void becomeAudioThread() {
    constexpr int32_t kTimeCritical = 15;
    Platform::setThreadPriority(Platform::currentThread(), kTimeCritical);
    Platform::setThreadGroupAffinity(Platform::currentThread(), {.group = 0, .mask = 1});
}

class Timings {
public:
    Timings() { microseconds.reserve(kRounds * kBurstsPerRound * kRunsPerBurst); }

    /// Allocates nothing.
    void addBurst(auto run) {
        for (int i = -kWarmUpRuns; i < kRunsPerBurst; ++i) {
            const auto start = Clock::now();
            run();
            const std::chrono::duration<double, std::micro> time = Clock::now() - start;
            if (i >= 0)
                microseconds.push_back(time.count());
        }
    }

    double median() const { return percentile(50); }
    double percentile(size_t percent) const {
        std::vector<double> sorted = microseconds;
        std::ranges::sort(sorted);
        return sorted[sorted.size() * percent / 100];
    }

private:
    std::vector<double> microseconds;
};

/// A thread that answers, and a driver without a library.
class Floor {
public:
    Floor() {
        instance = this;
        device.configure([](LoopbackSettings& settings) {
            settings.stepped = true;
            settings.switching.loop = false;
        });
        OksaBufferInfo buffer{};
        require(driver->init(this) &&
                    driver->createBuffers(&buffer, 1, device.settings().bufferSize, &kCallbacks) == 0 &&
                    driver->start() == 0,
                "the floor's driver does not start");
        partner = std::thread([this] { answer(); });
    }

    ~Floor() {
        ending = true;
        start.post();
        partner.join();
    }

    void roundTrip() {
        start.post();
        done.wait(Platform::kWaitForever);
    }

    void step() { device.step(); }

private:
    void answer() {
        becomeAudioThread();
        while (start.wait(Platform::kWaitForever) == Platform::kSyncOk && !ending)
            done.post();
    }

    /// With the two calls that a driver expects of every host.
    static void onBufferSwitch(int32_t, int32_t) {
        OksaInt64 position, time;
        instance->driver->getSamplePosition(&position, &time);
        instance->roundTrip();
        instance->driver->outputReady();
    }

    static constexpr OksaCallbacks kCallbacks{onBufferSwitch, nullptr, nullptr, nullptr};
    static inline Floor* instance = nullptr;

    LoopbackDevice device;
    const Ref<IOksaDriver> driver{device.createDriver()};
    Platform::Semaphore start{0};
    Platform::Semaphore done{0};
    std::atomic<bool> ending = false;
    std::thread partner;
};

struct Case {
    bool direct;
    int frames;
    int channels; ///< Each way.

    auto operator<=>(const Case&) const = default;
};

/// The library, running on a driver that is stepped by hand.
class Path : Uncounted<IProcessCallback> {
public:
    Path(const Host& host, LoopbackControl& driver, const Case& which) : driver(driver) {
        driver.configure([&](LoopbackSettings& settings) {
            settings.setChannels(which.channels, which.channels, OksaSampleType::int32);
            settings.bufferSize = which.frames;
            settings.stepped = true;
            settings.switching = {.direct = which.direct, .loop = false};
        });
        const DeviceManagerSetup setup{.precision = Precision::float32};
        manager.reset(host.load<IDeviceManagerFactory>(kQuarnCategory, kDeviceManagerFactoryName)
                          ->createDeviceManager(&setup));
        manager->initialize(host.context());
        IDevice* const device = manager->createDevice(kLoopbackModuleId, nullptr);
        require(device, "the driver does not open");
        for (const PortDirection direction : {PortDirection::input, PortDirection::output})
            for (int32_t index = 0; index < which.channels; ++index)
                device->getPort(direction, index)->setActive(true);
        manager->setProcessCallback(this);
        require(manager->start() == kResultOk, "the driver does not start");
    }

    ~Path() { manager->terminate(); }

    /// Leaves the first buffer switch, which runs no block, and the fade-in behind.
    void settle() {
        constexpr int kBlocksOfFadeIn = 4;
        driver.step();
        for (int i = 0; i < kBlocksOfFadeIn; ++i)
            step();
    }

    /// Through the FIFOs the driver does not wait for the block, so it gives the processor up to it.
    void step() {
        constexpr int kMostYields = 1'000'000;
        processed = false;
        driver.step();
        for (int yields = 0; !processed; ++yields) {
            require(yields < kMostYields, "a block was not processed");
            std::this_thread::yield();
        }
    }

private:
    void process(int64_t, int64_t, IProcessingList*) override {
        processed.store(true, std::memory_order_release);
    }

    LoopbackControl& driver;
    Ref<IDeviceManager> manager;
    std::atomic<bool> processed = false;
};

struct Row {
    Timings bare, floor, path;
    int64_t heapGrowth = 0;

    double ratio() const { return path.median() / floor.median(); }
};
using Table = std::map<Case, Row>;

int64_t heapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<int64_t>(heap.uordblks + heap.hblkhd);
}

void measure(const Host& host, Floor& floor, Path& path, Row& row) {
    path.settle();
    host.timer().tick(); // Sends the messages of the start.
    const int64_t heapBefore = heapBytes();
    for (int burst = 0; burst < kBurstsPerRound; ++burst) {
        row.bare.addBurst([&] { floor.roundTrip(); });
        row.floor.addBurst([&] { floor.step(); });
        const auto start = Clock::now();
        row.path.addBurst([&] { path.step(); });
        host.timer().tick();
        // The system throttles a real-time thread that never rests.
        std::this_thread::sleep_for((Clock::now() - start) / 2);
    }
    row.heapGrowth += heapBytes() - heapBefore;
}

Table measureAll() {
    Machine machine;
    const LoopbackLibrary driver(machine.installModule(QUARN_LOOPBACK_FILE));
    const Module quarn(QUARN_LIBRARY);
    const Host host(quarn.factory(), Host::Ticks::byHand);
    Floor floor;

    Table table;
    for (const bool direct : {true, false})
        for (const int frames : {64, 256})
            for (const int channels : {2, 64, 512})
                table.try_emplace({direct, frames, channels});

    // Not on the first thread: the library would take its affinity for that of the process.
    std::async(std::launch::async, [&] {
        becomeAudioThread();
        // Time-shared threads hand over faster, which raises every ratio, and they are preempted.
        const bool realTime = (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) != SCHED_OTHER;
        std::printf("All threads on one processor, %s\n", realTime ? "in real time" : "time-shared");
        for (int round = 0; round < kRounds; ++round)
            for (auto& [which, row] : table) {
                Path path(host, *driver, which);
                measure(host, floor, path, row);
            }
    }).get();
    return table;
}

void printTable(const Table& table) {
    std::printf(
        "Microseconds for one block, of %d each. The floor is the bare round trip and the driver.\n\n",
        kRounds * kBurstsPerRound * kRunsPerBurst);
    std::printf("%24s%18s%18s%18s\n", "", "bare round trip", "floor", "block path");
    std::printf(
        "mode    frames  channels    median    99 %%    median    99 %%    median    99 %%    path/floor\n");
    for (const auto& [which, row] : table) {
        std::printf("%-6s%8d%10d", which.direct ? "direct" : "FIFO", which.frames, which.channels);
        for (const Timings* timings : {&row.bare, &row.floor, &row.path})
            std::printf("%10.2f%8.2f", timings->median(), timings->percentile(99));
        std::printf("%14.2f\n", row.ratio());
    }
}

void printTarget(const char* what, double value, double target) {
    std::printf("  %-40s%6.2f   at most %-5g %s\n", what, value, target, value <= target ? "met" : "MISSED");
}

void printTargets(const Table& table) {
    const auto row = [&](int channels) -> const Row& { return table.at({true, 256, channels}); };
    const auto perChannel = [&](int channels) { return row(channels).path.median() / channels; };
    const auto aboveFloor = [&](int channels) {
        return perChannel(channels) - row(channels).floor.median() / channels;
    };
    std::printf("\nDirect mode, 256 frames, medians\n");
    printTarget("2+2 channels, in floors", row(2).ratio(), 1.25);
    printTarget("  with the driver, in bare round trips", row(2).path.median() / row(2).bare.median(), 1.25);
    printTarget("64+64 channels, in floors", row(64).ratio(), 4);
    printTarget("  with the driver, in bare round trips", row(64).path.median() / row(64).bare.median(), 4);
    printTarget("a channel of 512, in channels of 64", perChannel(512) / perChannel(64), 1.5);
    printTarget("  with the floor taken off both", aboveFloor(512) / aboveFloor(64), 1.5);
}

/// False when memory grew. Unlike the times, that does not depend on the machine.
bool printMemory(const Table& table) {
    int64_t growth = 0;
    for (const auto& [which, row] : table)
        growth = std::max(growth, row.heapGrowth);
    std::printf("\nThe heap grew by %lld bytes while running\n", static_cast<long long>(growth));
    return growth == 0;
}

} // namespace
} // namespace Kestrova::Bench

int main() try {
    using namespace Kestrova::Bench;
    const Table table = measureAll();
    printTable(table);
    printTargets(table);
    return printMemory(table) ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
    std::fprintf(stderr, "blocks: %s\n", error.what());
    return EXIT_FAILURE;
}
