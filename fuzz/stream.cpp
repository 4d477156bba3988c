// A whole stream: a driver that takes its channels, positions, times, buffer indices and notices from the
// input, under the device manager and a client that writes what no signal holds. The host starts, stops,
// resets and suspends meanwhile, and whatever of that waits for the driver runs on a host thread while
// the driver goes on switching; everything else, every scripted switch among it, runs on this thread.
//
// The checks, against what a plain driver and a plain client know:
// - the block position never goes back between two starts of the driver, and is never negative;
// - an output half of a known sample type holds only codes of that type while the driver runs, and one of
//   an unknown type is never written; an input half is never written;
// - an integer input reaches the client within full scale;
// - every driver that was opened is released again.
#include "fuzz_support.h"

#include "devices/device/device.h"
#include "devices/manager/device_manager.h"
#include "standins/host.h"
#include "standins/object.h"

#include <quarn/device_manager.h>
#include <quarn/driver.h>
#include <quarn/driver_manager.h>
#include <quarn/port.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Kestrova::Quarn::Fuzz {
namespace {

using Kestrova::Fuzz::Input;

constexpr int32_t kFailure = -1000;
constexpr char kDriverId[] = "fuzz";
/// What the driver leaves in a half that it has not been given anything for: no code of a float or of a
/// sample in the low bits of 32, and seen at once if the library writes into a half of an unknown type.
constexpr uint8_t kUntouched = 0x7F;

// What bounds the work of one input.
constexpr int32_t kMostScriptedSwitches = 160;
constexpr int32_t kMostIdleSwitches = 4096;
constexpr int64_t kWorkBudget = int64_t{1} << 20; ///< Samples that switches of one kind may move.
constexpr int64_t kMostSamplesPerSwitch = int64_t{1} << 20;
constexpr int32_t kMostChannels = 8;

/// A driver's count wraps; ours must not overflow either.
int64_t wrappingAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

bool isKnownType(int32_t type) {
    return (type >= 0 && type <= 3) || (type >= 8 && type <= 11) || (type >= 16 && type <= 19) ||
           (type >= 24 && type <= 27);
}

/// Bytes per sample as the driver stores them. The driver knows its own format, also one that the
/// library does not.
int32_t bytesOf(int32_t type) {
    if (type == 0 || type == 16)
        return 2;
    if (type == 1 || type == 17)
        return 3;
    return 4;
}

/// Whether one sample of a known type is a code that the type can hold.
bool isValidCode(int32_t type, const uint8_t* sample) {
    const bool bigEndian = type < 16;
    const int32_t base = type % 16;
    if (base <= 2)
        return true; // Every pattern of a full container is a sample.
    uint32_t word = 0;
    std::memcpy(&word, sample, 4);
    if (bigEndian)
        word = __builtin_bswap32(word);
    if (base == 3) {
        const float value = std::bit_cast<float>(word);
        return std::isfinite(value) && std::fabs(value) <= 1;
    }
    constexpr int32_t kBits[] = {16, 18, 20, 24};
    const int32_t bits = kBits[base - 8];
    const auto value = static_cast<int32_t>(word);
    return value >= -(int32_t{1} << (bits - 1)) && value < (int32_t{1} << (bits - 1));
}

/// What an opened driver says about itself.
struct Plan {
    struct Channel {
        int32_t type;
        std::string name;
    };

    int32_t bufferSize = 16;
    bool outputReady = true;
    bool reportsOverloads = false;
    std::vector<Channel> inputs{{17, "In"}};
    std::vector<Channel> outputs{{17, "L"}, {17, "R"}};
};

double drawRate(Input& input) {
    constexpr double kRates[] = {48000, 44100, 96000, 8000, 192000, 22050.5};
    const auto choice = input.ConsumeIntegralInRange<size_t>(0, std::size(kRates));
    return choice < std::size(kRates) ? kRates[choice] : input.ConsumeFloatingPoint<double>();
}

Plan drawPlan(Input& input) {
    Plan plan;
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 6: plan.bufferSize = input.ConsumeIntegralInRange(1, 1 << 21); break;
    case 7: plan.bufferSize = input.ConsumeIntegral<int32_t>(); break;
    default: plan.bufferSize = input.ConsumeIntegralInRange(1, 64);
    }
    plan.outputReady = input.ConsumeBool();
    plan.reportsOverloads = input.ConsumeBool();
    // Large buffers come with few channels, so that one switch stays cheap.
    const int64_t room = std::max<int64_t>(plan.bufferSize, 1);
    const auto most =
        static_cast<int32_t>(std::clamp<int64_t>(kMostSamplesPerSwitch / room, 0, kMostChannels));
    for (auto* channels : {&plan.inputs, &plan.outputs}) {
        channels->clear();
        for (int32_t count = input.ConsumeIntegralInRange(0, most); count > 0; --count) {
            const int32_t type = input.ConsumeBool() ? input.ConsumeIntegralInRange(16, 27)
                                                     : input.ConsumeIntegralInRange(-1, 30);
            channels->push_back({type, input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 32))});
        }
    }
    return plan;
}

/// How the driver answers from now on; changed by the script, read by any thread.
struct Behaviour {
    std::atomic<double> rate = 48000;
    std::atomic<int32_t> inputLatency = 32;
    std::atomic<int32_t> outputLatency = 64;
    std::atomic<bool> refusesStart = false;
    std::atomic<bool> refusesBuffers = false;
    std::atomic<bool> refusesRates = false;
    std::atomic<bool> refusesToOpen = false;
    std::atomic<bool> hidesPosition = false;
    std::atomic<int32_t> switchesInStart = 0;
};

class ScriptedDriver;

/// What all drivers of one input share.
struct Shared {
    Behaviour behaviour;
    Plan plan; ///< For the next driver that is opened. Changed only while nothing opens one.
    std::atomic<int32_t> starts = 0;
    std::atomic<int32_t> liveDrivers = 0;

    std::mutex currentLock;
    ScriptedDriver* current = nullptr; ///< The driver with buffers, with a reference.
};

/// One buffer switch as the driver makes it.
struct Switch {
    enum class Call { plain, withTime, withoutRecord };

    int64_t position = 0;
    int64_t timeNs = 0;
    int32_t bufferIndex = 0;
    int32_t directProcess = 0;
    Call call = Call::plain;
    OksaTimeCode timeCode{};
};

class ScriptedDriver final : public Standin::Object<IOksaDriver> {
public:
    ScriptedDriver(Shared& shared, Plan plan) : shared(shared), plan(std::move(plan)) {
        ++shared.liveDrivers;
    }
    ~ScriptedDriver() override { --shared.liveDrivers; }

    int32_t init(void*) override { return kOksaReady; }
    void getDriverName(char* name) override { std::memcpy(name, "Scripted", 8); }
    void getErrorMessage(char*) override {}

    int32_t start() override {
        if (behaviour().refusesStart)
            return kFailure;
        {
            const std::lock_guard guard(switching);
            ++shared.starts;
            started = true;
        }
        // A driver's first switches may come before its `start` returns.
        for (int32_t count = behaviour().switchesInStart; count > 0; --count)
            makeSwitch(std::nullopt, false);
        return kOksaOk;
    }
    int32_t stop() override {
        const std::lock_guard guard(switching);
        started = false;
        return kOksaOk;
    }

    int32_t getChannels(int32_t* inputs, int32_t* outputs) override {
        *inputs = static_cast<int32_t>(plan.inputs.size());
        *outputs = static_cast<int32_t>(plan.outputs.size());
        return kOksaOk;
    }
    int32_t getLatencies(int32_t* input, int32_t* output) override {
        *input = behaviour().inputLatency;
        *output = behaviour().outputLatency;
        return kOksaOk;
    }
    int32_t getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                          int32_t* granularity) override {
        *minimum = *maximum = *preferred = plan.bufferSize;
        *granularity = 0;
        return kOksaOk;
    }
    int32_t supportsSampleRate(double) override { return behaviour().refusesRates ? kFailure : kOksaOk; }
    int32_t getSampleRate(double* rate) override {
        *rate = behaviour().rate;
        return kOksaOk;
    }
    int32_t setSampleRate(double rate) override {
        if (behaviour().refusesRates)
            return kFailure;
        behaviour().rate = rate;
        return kOksaOk;
    }
    int32_t getClockSources(OksaClockSource*, int32_t* count) override {
        *count = 0;
        return kOksaOk;
    }
    int32_t setClockSource(int32_t) override { return kOksaOk; }
    int32_t getSamplePosition(OksaInt64* samplePosition, OksaInt64* systemTime) override {
        if (behaviour().hidesPosition)
            return kFailure;
        *samplePosition = OksaInt64::from(made.position);
        *systemTime = OksaInt64::from(made.timeNs);
        return kOksaOk;
    }
    int32_t getChannelInfo(OksaChannelInfo* info) override {
        const auto& channels = info->isInput ? plan.inputs : plan.outputs;
        if (info->channel < 0 || info->channel >= std::ssize(channels))
            return kFailure;
        const Plan::Channel& channel = channels[info->channel];
        info->isActive = 0;
        info->group = 0;
        info->type = static_cast<OksaSampleType>(channel.type);
        std::memset(info->name, 0, sizeof(info->name));
        std::memcpy(info->name, channel.name.data(), std::min(channel.name.size(), sizeof(info->name)));
        return kOksaOk;
    }

    int32_t createBuffers(OksaBufferInfo* infos, int32_t count, int32_t size,
                          const OksaCallbacks* set) override;
    int32_t disposeBuffers() override;

    int32_t controlPanel() override { return kOksaOk; }
    int32_t command(OksaCommand selector, void* parameter) override {
        switch (selector) {
        case OksaCommand::probeTimeCode:
        case OksaCommand::enableTimeCode:
        case OksaCommand::disableTimeCode: return kOksaCommandDone;
        case OksaCommand::probeOverloadReport: return plan.reportsOverloads ? kOksaCommandDone : kFailure;
        case OksaCommand::getInternalBufferSamples:
            *static_cast<OksaInternalBuffers*>(parameter) = {16, 16};
            return kOksaCommandDone;
        default: return kFailure;
        }
    }
    int32_t outputReady() override { return plan.outputReady ? kOksaOk : kFailure; }

    // For the driver's thread

    /// The switch that a steady driver makes next. For the one thread that switches meanwhile.
    Switch nextRegular() const {
        Switch next = made;
        next.position = wrappingAdd(made.position, plan.bufferSize);
        next.timeNs = wrappingAdd(made.timeNs, periodNs());
        next.bufferIndex = made.bufferIndex == 0 ? 1 : 0;
        next.call = made.call == Switch::Call::withoutRecord ? Switch::Call::plain : made.call;
        return next;
    }
    const Switch& lastSwitch() const { return made; }
    int64_t periodNs() const {
        const double rate = behaviour().rate;
        const double period = 1e9 * plan.bufferSize / rate;
        return std::isfinite(period) && period > 0 && period < 1e15 ? static_cast<int64_t>(period)
                                                                    : 1'000'000;
    }
    int32_t bufferSize() const { return plan.bufferSize; }
    int64_t samplesPerSwitch() const { return int64_t{plan.bufferSize} * std::ssize(halves) / 2; }
    bool isStarted() const { return started; }

    /// Nothing unless started, as a driver switches only then. Without an order, it is the steady one
    /// with a time record.
    /// With `check`, the halves are looked at afterwards; only this thread may write them meanwhile.
    void makeSwitch(std::optional<Switch> order, bool check);
    /// Any message; the driver keeps to the same thread and times as for its switches.
    int32_t sendMessage(OksaMessage selector, int32_t value) {
        const std::lock_guard guard(switching);
        double opt = 0;
        return callbacks ? callbacks->message(selector, value, &opt, &opt) : 0;
    }
    void sendRateChange(double rate) {
        const std::lock_guard guard(switching);
        if (callbacks)
            callbacks->sampleRateChanged(rate);
    }

private:
    struct Half {
        int32_t type;
        bool isInput;
        std::unique_ptr<uint8_t[]> bytes; ///< Exactly as long as the library may use, so that overruns show.
        std::vector<uint8_t> written;     ///< Of an input, what the driver put there.
        size_t size;
    };

    Behaviour& behaviour() const { return shared.behaviour; }
    void fillInputs(int32_t bufferIndex, int64_t position);
    void checkHalves() const;

    Shared& shared;
    const Plan plan;

    std::mutex switching;              ///< Held through a switch, and by whatever ends the switches.
    std::atomic<bool> started = false; ///< Also read by the thread that waits for a host thread.
    const OksaCallbacks* callbacks = nullptr;
    std::vector<Half> halves; ///< Two for each channel, half 0 first.
    Switch made;              ///< The latest switch, which `getSamplePosition` reports.
};

int32_t ScriptedDriver::createBuffers(OksaBufferInfo* infos, int32_t count, int32_t size,
                                      const OksaCallbacks* set) {
    if (behaviour().refusesBuffers)
        return kFailure;
    const std::lock_guard guard(switching);
    halves.clear();
    for (OksaBufferInfo& info : std::span(infos, count)) {
        const auto& channels = info.isInput ? plan.inputs : plan.outputs;
        QUARN_FUZZ_CHECK(size == plan.bufferSize && info.channel >= 0 && info.channel < std::ssize(channels));
        const int32_t type = channels[info.channel].type;
        for (void*& buffer : info.buffers) {
            const auto bytes = static_cast<size_t>(size) * bytesOf(type);
            Half& half = halves.emplace_back(
                Half{type, info.isInput != 0, std::make_unique<uint8_t[]>(bytes), {}, bytes});
            std::memset(half.bytes.get(), kUntouched, bytes);
            half.written.assign(half.bytes.get(), half.bytes.get() + (half.isInput ? bytes : 0));
            buffer = half.bytes.get();
        }
    }
    callbacks = set;
    const std::lock_guard currentGuard(shared.currentLock);
    if (shared.current != this) {
        addRef();
        if (ScriptedDriver* const former = std::exchange(shared.current, this))
            former->release();
    }
    return kOksaOk;
}

int32_t ScriptedDriver::disposeBuffers() {
    {
        const std::lock_guard guard(switching);
        started = false;
        callbacks = nullptr;
        halves.clear();
    }
    ScriptedDriver* dropped = nullptr;
    {
        const std::lock_guard currentGuard(shared.currentLock);
        if (shared.current == this)
            dropped = std::exchange(shared.current, nullptr);
    }
    if (dropped)
        dropped->release();
    return kOksaOk;
}

void ScriptedDriver::fillInputs(int32_t bufferIndex, int64_t position) {
    // Noise that follows from the position, with a share of NaNs, infinities and codes out of range.
    auto state = static_cast<uint64_t>(position) * 0x9E3779B97F4A7C15u + 1;
    for (size_t index = bufferIndex != 0 ? 1 : 0; index < halves.size(); index += 2) {
        Half& half = halves[index];
        if (!half.isInput)
            continue;
        for (size_t byte = 0; byte < half.size; ++byte) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            half.bytes[byte] = static_cast<uint8_t>(state);
        }
        half.written.assign(half.bytes.get(), half.bytes.get() + half.size);
    }
}

void ScriptedDriver::makeSwitch(std::optional<Switch> ordered, bool check) {
    const std::lock_guard guard(switching);
    if (!started || !callbacks)
        return;
    Switch order = ordered.value_or(nextRegular());
    // A steady switch comes with its time record, so that it is heard even while the driver keeps its
    // position to itself, and a stop that waits for it does not wait in vain.
    if (!ordered)
        order.call = Switch::Call::withTime;
    fillInputs(order.bufferIndex, order.position);
    made = order;
    if (order.call == Switch::Call::plain) {
        callbacks->bufferSwitch(order.bufferIndex, order.directProcess);
    } else if (order.call == Switch::Call::withoutRecord) {
        callbacks->bufferSwitchWithTime(nullptr, order.bufferIndex, order.directProcess);
    } else {
        OksaTimeInfo info{};
        info.systemTime = OksaInt64::from(order.timeNs);
        info.samplePosition = OksaInt64::from(order.position);
        info.timeCode = order.timeCode;
        OksaTimeInfo* const answer =
            callbacks->bufferSwitchWithTime(&info, order.bufferIndex, order.directProcess);
        QUARN_FUZZ_CHECK(answer == &info);
    }
    if (check)
        checkHalves();
}

void ScriptedDriver::checkHalves() const {
    for (const Half& half : halves) {
        const uint8_t* const bytes = half.bytes.get();
        if (half.isInput) {
            QUARN_FUZZ_CHECK(std::equal(bytes, bytes + half.size, half.written.begin()));
        } else if (!isKnownType(half.type)) {
            QUARN_FUZZ_CHECK(
                std::all_of(bytes, bytes + half.size, [](uint8_t byte) { return byte == kUntouched; }));
        } else if (started) {
            // The library cleared the outputs when the driver started, and has written them since.
            const int32_t width = bytesOf(half.type);
            for (size_t offset = 0; offset < half.size; offset += width)
                QUARN_FUZZ_CHECK(isValidCode(half.type, bytes + offset));
        }
    }
}

/// Opens a new scripted driver for each request, as the plan stands at the time.
class DriverManager final : public Standin::Object<IOksaManager> {
public:
    explicit DriverManager(Shared& shared) : shared(shared) {}

    Result initialize(IUnknown*) override { return kResultOk; }
    Result terminate() override { return kResultOk; }
    int32_t countDrivers() override { return 1; }
    const char16_t* getDriverName(int32_t index) override { return index == 0 ? u"Scripted" : nullptr; }
    const char* getDriverId(int32_t index) override { return index == 0 ? kDriverId : nullptr; }
    int32_t findDriver(const char* id) override { return id && std::strcmp(id, kDriverId) == 0 ? 0 : -1; }
    IOksaDriver* openDriver(int32_t index, IStringResult*) override {
        if (index != 0 || shared.behaviour.refusesToOpen)
            return nullptr;
        return new ScriptedDriver(shared, shared.plan);
    }
    Result closeDriver(IOksaDriver* driver) override {
        if (!driver)
            return kResultFalse;
        driver->release();
        return kResultOk;
    }
    Result setListener(IMessageListener*) override { return kResultOk; }
    void notifyMmcssActivated() override {}

private:
    Shared& shared;
};

class Listener final : public Standin::Uncounted<IMessageListener> {
public:
    Result notify(IHostMessage*) override { return kResultOk; }
};

class TimeListener final : public Standin::Uncounted<ITimePositionListener> {
public:
    void onTimePosition(int64_t, bool, int64_t, int64_t, int32_t) override {}
};

/// Writes into every output what no signal holds, reads every input, and watches the block position.
class Client final : public Standin::Uncounted<IProcessCallback> {
public:
    Client(Shared& shared, DeviceManager& manager, Precision precision)
        : shared(shared), manager(manager), precision(precision) {}

    void process(int64_t, int64_t blockPosition, IProcessingList* devices) override {
        // The position counts from the start, and the driver is started anew with each start.
        const int32_t run = shared.starts;
        QUARN_FUZZ_CHECK(blockPosition >= 0);
        QUARN_FUZZ_CHECK(run != lastRun || blockPosition >= lastPosition);
        lastRun = run;
        lastPosition = blockPosition;

        const int32_t frames = manager.getBlockSize();
        for (int32_t index = 0; index < devices->count(); ++index)
            if (auto* const device = FObject::fromUnknown<Device>(devices->at(index)))
                for (const PortDirection direction : {PortDirection::input, PortDirection::output})
                    for (int32_t port = 0; port < device->getPortCount(direction); ++port)
                        visit(*device->getPort(direction, port), frames, blockPosition);
    }

private:
    void visit(IPort& port, int32_t frames, int64_t blockPosition) {
        void* const data = port.isActive() ? port.getSampleBuffer()->getData() : nullptr;
        if (!data)
            return;
        PortSampleFormat format{};
        const bool integer =
            port.getSampleFormat(&format) == kResultOk && format.containerBits > 0 && !format.isFloat32;
        const bool input = port.getDirection() == PortDirection::input;
        if (precision == Precision::float32)
            visit(static_cast<float*>(data), frames, blockPosition, input, integer);
        else if (precision == Precision::float64)
            visit(static_cast<double*>(data), frames, blockPosition, input, integer);
        else if (!input)
            std::memset(data, 0xFF, static_cast<size_t>(frames) * static_cast<uint32_t>(precision));
    }

    template <class Sample>
    void visit(Sample* samples, int32_t frames, int64_t blockPosition, bool input, bool integer) {
        constexpr Sample kValues[] = {std::numeric_limits<Sample>::quiet_NaN(),
                                      -std::numeric_limits<Sample>::quiet_NaN(),
                                      std::numeric_limits<Sample>::infinity(),
                                      -std::numeric_limits<Sample>::infinity(),
                                      std::numeric_limits<Sample>::max(),
                                      std::numeric_limits<Sample>::lowest(),
                                      std::numeric_limits<Sample>::denorm_min(),
                                      Sample(1e30),
                                      Sample(1),
                                      Sample(-1),
                                      Sample(0.5),
                                      Sample(-1.0000001),
                                      Sample(0)};
        for (int32_t frame = 0; frame < frames; ++frame) {
            if (input) {
                // An integer cannot come out beyond full scale.
                if (integer)
                    QUARN_FUZZ_CHECK(samples[frame] >= -1 && samples[frame] <= 1);
            } else {
                const auto choice = static_cast<uint64_t>(blockPosition + frame) * 7 % std::size(kValues);
                samples[frame] = kValues[choice];
            }
        }
    }

    Shared& shared;
    DeviceManager& manager;
    const Precision precision;
    // The processing thread's own.
    int32_t lastRun = -1;
    int64_t lastPosition = 0;
};

/// One input's host, manager, device and driver, and the script that drives them.
class Stream {
public:
    explicit Stream(Input& input) : input(input) {
        shared.plan = drawPlan(input);
        shared.behaviour.rate = drawRate(input);
        direct = input.ConsumeBool();
        host.addComponent(kQuarnCategory, kOksaManagerName,
                          [this] { return (new DriverManager(shared))->unknown(); });
        manager->setMessageListener(&listener);
        manager->setProcessCallback(&client);
        QUARN_FUZZ_CHECK(manager->initialize(host.context()) == kResultOk);
        open();
    }

    ~Stream() {
        whileSwitching([this] { manager->terminate(); });
        device.reset();
        manager.reset();
        QUARN_FUZZ_CHECK(shared.liveDrivers == 0);
    }

    /// False once the input or the budget is used up.
    bool step();

private:
    void open() {
        IDevice* const opened = manager->createDevice(kDriverId, nullptr);
        device = opened ? FPtr<Device>(FObject::fromUnknown<Device>(opened)) : nullptr;
        if (!device)
            return;
        for (int32_t index = 0; index < device->getPortCount(PortDirection::input); ++index)
            device->getPort(PortDirection::input, index)->setActive(input.ConsumeBool());
    }

    FPtr<ScriptedDriver> currentDriver() {
        const std::lock_guard guard(shared.currentLock);
        return FPtr<ScriptedDriver>(shared.current);
    }

    void scriptedSwitch(const Switch& order) {
        const FPtr<ScriptedDriver> driver = currentDriver();
        if (!driver || !driver->isStarted() || budget <= 0 || switches >= kMostScriptedSwitches)
            return;
        budget -= std::max<int64_t>(driver->samplesPerSwitch(), 1);
        ++switches;
        driver->makeSwitch(order, true);
        awaitBlocks();
    }
    Switch drawSwitch(const ScriptedDriver& driver);

    /// Runs `call` on a host thread, while this thread switches as a steady driver does, until it returns.
    template <class Call>
    void whileSwitching(Call call) {
        std::atomic<bool> done = false;
        std::thread hostThread([&] {
            call();
            done = true;
        });
        int32_t idle = 0;
        while (!done) {
            const FPtr<ScriptedDriver> driver = currentDriver();
            if (driver && driver->isStarted() && idle < kMostIdleSwitches && idleBudget > 0) {
                idleBudget -= std::max<int64_t>(driver->samplesPerSwitch(), 1);
                ++idle;
                driver->makeSwitch(std::nullopt, false);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        hostThread.join();
        awaitBlocks();
    }

    /// Until no block is in flight. A block holds the list that its switch handed over, beside the
    /// manager and the device.
    void awaitBlocks() const {
        constexpr uint32_t kHoldersAtRest = 2;
        IProcessingList* const list = device ? device->getHeldProcessingList() : nullptr;
        if (!list)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            list->addRef();
            if (list->release() <= kHoldersAtRest)
                return;
            QUARN_FUZZ_CHECK(std::chrono::steady_clock::now() < deadline); // A block did not end.
            std::this_thread::yield();
        }
    }

    Input& input;
    Shared shared;
    bool direct = false;
    int32_t switches = 0;
    int64_t budget = kWorkBudget;
    /// For the switches during host calls. Without them each call that stops would wait for a second.
    int64_t idleBudget = kWorkBudget;

    Standin::Host host{nullptr, Standin::Host::Ticks::byHand};
    Listener listener;
    TimeListener timeListener;
    /// The client's samples; one without a conversion, too.
    const Precision precision = input.ConsumeBool()   ? Precision::float32
                                : input.ConsumeBool() ? Precision::float64
                                                      : static_cast<Precision>(2);
    FPtr<DeviceManager> manager = makeOwned<DeviceManager>(DeviceManagerSetup{precision});
    Client client{shared, *manager, precision};
    FPtr<Device> device;
};

Switch Stream::drawSwitch(const ScriptedDriver& driver) {
    Switch order = driver.nextRegular();
    order.directProcess = direct;
    switch (input.ConsumeIntegralInRange(0, 11)) {
    case 0: order.position = input.ConsumeIntegral<int64_t>(); break;
    case 1:
        order.position = wrappingAdd(driver.lastSwitch().position,
                                     input.ConsumeIntegralInRange<int64_t>(-4, 4) * driver.bufferSize() +
                                         input.ConsumeIntegralInRange<int64_t>(-1, 1));
        break;
    case 2:
        order.position = input.ConsumeIntegralInRange<int64_t>(-(int64_t{1} << 20), int64_t{1} << 20);
        break;
    case 3: order.timeNs = input.ConsumeIntegral<int64_t>(); break;
    case 4:
        order.timeNs =
            wrappingAdd(order.timeNs, input.ConsumeIntegralInRange<int64_t>(-3'000'000, 3'000'000));
        break;
    case 5: order.bufferIndex = input.ConsumeIntegral<int32_t>(); break;
    case 6: order.directProcess = input.ConsumeIntegral<int32_t>(); break;
    case 7:
        order.call = static_cast<Switch::Call>(input.ConsumeIntegralInRange(0, 2));
        order.timeCode.samples = OksaInt64::from(input.ConsumeIntegral<int64_t>());
        order.timeCode.flags = input.ConsumeIntegral<uint32_t>();
        break;
    case 8: order.position = driver.lastSwitch().position; break;
    default: break; // Steady.
    }
    return order;
}

bool Stream::step() {
    if (input.remaining_bytes() == 0 || switches >= kMostScriptedSwitches || budget <= 0 || idleBudget <= 0)
        return false;
    const FPtr<ScriptedDriver> driver = currentDriver();
    Behaviour& behaviour = shared.behaviour;
    switch (input.ConsumeIntegralInRange(0, 31)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        if (driver)
            scriptedSwitch(drawSwitch(*driver));
        break;
    case 10:
    case 11:
    case 12:
        for (int32_t count = input.ConsumeIntegralInRange(1, 16); driver && count > 0; --count) {
            Switch order = driver->nextRegular();
            order.directProcess = direct;
            scriptedSwitch(order);
        }
        break;
    case 13:
    case 14:
        manager->start();
        awaitBlocks(); // The driver may have switched in its `start`.
        break;
    case 15: whileSwitching([this, immediate = input.ConsumeBool()] { manager->stop(immediate); }); break;
    case 16: whileSwitching([this] { manager->resetDevice(device.get()); }); break;
    case 17: whileSwitching([this, suspend = input.ConsumeBool()] { manager->setSuspended(suspend); }); break;
    case 18:
        whileSwitching([this] {
            manager->closeDevice(device.get());
            device.reset();
        });
        open();
        break;
    case 19:
        if (device) {
            const auto direction = static_cast<PortDirection>(input.ConsumeBool());
            if (IPort* const port =
                    device->getPort(direction, input.ConsumeIntegralInRange(0, 2 * kMostChannels)))
                port->setActive(input.ConsumeBool());
        }
        break;
    case 20: whileSwitching([this] { manager->applyPortActivations(); }); break;
    case 21: {
        const auto milliseconds = input.ConsumeIntegralInRange<uint32_t>(0, 2000);
        whileSwitching([this, milliseconds] {
            host.timer().advance(milliseconds);
            host.timer().tick();
        });
        break;
    }
    case 22:
        if (driver) {
            constexpr OksaMessage kSelectors[] = {OksaMessage::resetRequest, OksaMessage::resyncRequest,
                                                  OksaMessage::latenciesChanged, OksaMessage::overload};
            const auto choice = input.ConsumeIntegralInRange<size_t>(0, std::size(kSelectors));
            const OksaMessage selector = choice < std::size(kSelectors)
                                             ? kSelectors[choice]
                                             : static_cast<OksaMessage>(input.ConsumeIntegral<int32_t>());
            driver->sendMessage(selector, input.ConsumeIntegral<int32_t>());
        }
        break;
    case 23:
        behaviour.rate = drawRate(input);
        if (driver && input.ConsumeBool())
            driver->sendRateChange(input.ConsumeFloatingPoint<double>());
        break;
    case 24:
        behaviour.inputLatency = input.ConsumeIntegral<int32_t>();
        behaviour.outputLatency = input.ConsumeIntegral<int32_t>();
        if (driver)
            driver->sendMessage(OksaMessage::latenciesChanged, 0);
        break;
    case 25: {
        const auto flags = input.ConsumeIntegral<uint8_t>();
        behaviour.refusesStart = flags & 1;
        behaviour.refusesBuffers = flags & 2;
        behaviour.refusesRates = flags & 4;
        behaviour.refusesToOpen = flags & 8;
        behaviour.hidesPosition = flags & 16;
        behaviour.switchesInStart = flags >> 6;
        break;
    }
    case 26: manager->setSampleRate(drawRate(input)); break;
    case 27:
        manager->setBufferAlignment(input.ConsumeBool() ? 16 * input.ConsumeIntegralInRange(-1, 8)
                                                        : input.ConsumeIntegral<int32_t>());
        break;
    case 28: shared.plan = drawPlan(input); break;
    case 29: manager->setProcessCallback(input.ConsumeBool() ? &client : nullptr); break;
    case 30:
        // A device without a driver, or whose driver reads no time code, has no source.
        if (ITimePositionSource* const source = device ? device->getTimePositionSource() : nullptr)
            source->setTimePositionListener(input.ConsumeBool() ? &timeListener : nullptr);
        break;
    case 31: direct = !direct; break;
    }
    return true;
}

} // namespace
} // namespace Kestrova::Quarn::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kestrova::Fuzz::Input input(data, size);
    Kestrova::Quarn::Fuzz::Stream stream(input);
    while (stream.step()) {
    }
    return 0;
}
