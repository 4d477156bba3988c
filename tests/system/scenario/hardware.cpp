/*
 * Drives the loopback driver from a thread of its own and judges the audio at each buffer switch.
 * A turn of `run` carries out the posted deeds, steps the driver and counts down an outage. Within
 * a step, `feed` writes the oracle's signal to the inputs, `read` judges the outputs, and
 * `keepPace` decides how long to wait for the block. Other threads reach the oracle, the pace and
 * the outage by posting deeds, so those need no lock, whereas the layout is guarded.
 */
#include "system/scenario/hardware.h"

#include "system/scenario/process.h"

#include <gtest/gtest.h>

#include <utility>

namespace Kestrova::Quarn::Scenario {

using Standin::Call;
using Standin::LoopbackSettings;
using Standin::Period;

namespace {

std::vector<Coding> drawChannels(Random& random, const char* prefix,
                                 std::vector<Standin::LoopbackChannel>& channels) {
    constexpr int32_t kMostChannels = 4;
    channels = Standin::numberedChannels(prefix, random.between(1, kMostChannels));
    std::vector<Coding> codings;
    for (Standin::LoopbackChannel& channel : channels)
        channel.type = codings.emplace_back(kCodings[random.below(std::ssize(kCodings))]).type;
    return codings;
}

void drawFeatures(Random& random, LoopbackSettings& settings) {
    using enum LoopbackSettings::Support;
    settings.bufferSize = random.pick({16, 32, 48, 61, 64, 100, 128, 256, 512});
    settings.extraOutputLatency = random.pick({0, 7, 300});
    // The stream may begin before zero, where `read` counts each switch as a disturbance, or 900
    // frames short of 2^31, so that it soon leaves the signed 32-bit range.
    settings.startPosition = random.pick<int64_t>({0, 0, 12345, -200, (1LL << 31) - 900, 1LL << 40});
    settings.switching.direct = random.oneIn(3);
    settings.switching.withTime = random.coin();
    settings.outputReady = random.coin();
    settings.reportsOverloads = random.coin();
    settings.timeCode = random.pick({none, answersProbe, refusesProbe});
    settings.directMonitoring = random.pick({none, answersProbe, refusesProbe});
    settings.monitoring.offered = random.oneIn(3);
    settings.offersHandles = random.coin();
}

} // namespace

Hardware::Hardware(Standin::LoopbackControl& driver, Client& client, Random random)
    : driver(driver), client(client) {
    driver.clearRecords();
    driver.configure([](LoopbackSettings& settings) {
        settings = {};
        settings.sampleRates = {44100, 48000, kHighestRate};
        settings.stepped = true;
        settings.switching.loop = false;
    });
    driver.misbehave([this](auto& faults) { faults.onCall = [this](Call call) { onCall(call); }; });
    layout.lock()->random = random.fork();
    // Drawn after the settings were cleared above, which would wipe the channels, and after the
    // layout got its generator.
    drawLayout();

    thread = std::thread([this, blocksFinishFirst = random.oneIn(4)] {
        if (blocksFinishFirst)
            joinTheProcessingThread();
        run();
    });
}

Hardware::~Hardware() {
    quitting = true;
    thread.join();
    // The hook holds `this`, so it must be gone before the object is.
    driver.misbehave([](auto& faults) { faults = {}; });
}

// Inside the library's calls of the driver

void Hardware::onCall(Call call) {
    if (call == Call::create && layoutDue.replace(true, false))
        drawLayout();
    if (call == Call::start) {
        client.forgetBlocks();
        startedSerial = startedSerial + 1;
    }
    if (ambushed.replace(call, Call::enum_end))
        driver.send(OksaMessage::resetRequest);
}

void Hardware::drawLayout() {
    const auto next = layout.lock();
    driver.configure([&](LoopbackSettings& settings) {
        next->wiring.inputs = drawChannels(next->random, "In", settings.inputs);
        next->wiring.outputs = drawChannels(next->random, "Out", settings.outputs);
        drawFeatures(next->random, settings);
        next->wiring.delay = settings.switching.direct ? 0 : 1;
        next->withTime = settings.switching.withTime;
    });
}

// The thread

void Hardware::run() {
    const Standin::Tap tap{[this](const Period& period) { feed(period); },
                           [this](const Period& period) { read(period); }};
    while (!quitting) {
        if (hasDeeds.replace(true, false)) {
            // The batch is taken out under the lock but run without it, so a deed may post
            // another, which waits for the next turn. The flag was cleared first, so a late post
            // is not overlooked.
            const auto due = std::exchange(*deeds.lock(), {});
            heardEnough = false;
            for (const auto& deed : due)
                deed();
        }
        if (!driver.step(tap))
            nap();
        // The turn in which it began counts too: with a length of 3 it covers this step and the
        // next two.
        if (outage && --outageTurns <= 0)
            endOutage();
        // Turns also count when nothing was switched, so `letTurnsPass` returns with a stopped
        // driver.
        turns = turns + 1;
    }
}

void Hardware::feed(const Period& period) {
    // The first switch after a start brings a new oracle, made from the layout then in force.
    // `read` relies on its being there.
    if (const uint32_t serial = startedSerial; std::exchange(judgedSerial, serial) != serial) {
        const auto present = layout.lock();
        oracle.emplace(present->wiring, serial);
        switchesWithTime = present->withTime;
    }
    // The signal rests meanwhile. After a leap back by just as much, the library rightly carries on.
    if (!isSwitchLost())
        oracle->feed(period);
}

bool Hardware::isSwitchLost() const {
    return (outage == Outage::noPosition || outage == Outage::throwing) && !switchesWithTime;
}

void Hardware::read(const Period& period) {
    // With 64 frames at position 1000 the next period is expected at 1064; another position is a
    // leap.
    const bool leapt = std::exchange(expectedPosition, period.position + period.frames) != period.position;
    if (leapt || period.position < 0 || isSwitchLost())
        oracle->noteDisturbance();
    // Audio cannot be placed before the beginning, and we do not want to wait for that.
    if (constexpr int64_t kFarBack = -1000; period.position < kFarBack)
        driver.jump(-period.position);

    // Judged at every switch, since that also counts the calm callbacks, but only the first wrong
    // audio is reported.
    if (const auto fault = oracle->judge(period); fault && !std::exchange(reportedWrongAudio, true))
        ADD_FAILURE() << *fault;
    if (!keepPace())
        oracle->noteDisturbance();
    heardEnough = oracle->hasHeardEnough();
}

/// True when no block is left in flight.
bool Hardware::keepPace() {
    // Without a list the client cannot tell whether a block is in flight, so until it has one we
    // nap.
    const Pace now = client.hasSeenBlock() ? pace : Pace::dawdle;
    switch (now) {
    case Pace::awaitBlock: waitUntil([this] { return !client.isBlockInFlight(); }); return true;
    case Pace::awaitStall:
        waitUntil([this] { return client.isStalled() || !client.isBlockInFlight(); });
        break;
    case Pace::dawdle: nap(); break;
    case Pace::hurry: break;
    }
    // A pace of 3 callbacks ends after the third and takes its stall with it, so that no block is
    // held up once we wait for blocks again.
    if (pace != Pace::awaitBlock && --pacedCallbacks <= 0) {
        pace = Pace::awaitBlock;
        client.stallAt(Client::Place::nowhere);
    }
    return false;
}

// Misdeeds

void Hardware::post(std::function<void()> deed) {
    deeds.lock()->push_back(std::move(deed));
    hasDeeds = true;
}

// The deed is captured by reference, which holds because we stay until it has run. This must not
// be called on the driver's thread, which would wait for itself. Deeds run in order, so an empty
// one waits for those posted before.
void Hardware::perform(const std::function<void()>& deed) {
    std::atomic<bool> done = false;
    post([&] {
        deed();
        done = true;
    });
    waitUntil([&] { return done.load(); });
}

void Hardware::beginOutage(Outage kind, int32_t length) {
    post([=, this] {
        endOutage();
        outage = kind;
        outageTurns = length;
        driver.misbehave([kind](auto& faults) {
            if (kind == Outage::vanished)
                faults.vanished = true;
            else if (kind == Outage::noPosition)
                faults.failing.insert(Call::getSamplePosition);
            else
                faults.throwing = {Call::getSamplePosition, Call::outputReady};
        });
    });
}

void Hardware::whileUnplugged(const std::function<void()>& call) {
    beginOutage(Outage::vanished, INT32_MAX);
    // Returns once the outage posted before it is in force.
    perform([] {});
    call();
    perform([this] { endOutage(); });
}

void Hardware::endOutage() {
    outage.reset();
    driver.misbehave([](auto& faults) {
        faults.vanished = false;
        faults.failing.erase(Call::getSamplePosition);
        faults.throwing.clear();
    });
}

void Hardware::changePace(Pace next, int32_t callbacks, Client::Place stallAt) {
    post([=, this] {
        pace = next;
        pacedCallbacks = callbacks;
        client.stallAt(stallAt);
    });
}

void Hardware::flipMode() {
    post([this] {
        const auto present = layout.lock();
        driver.configure([](auto& settings) { settings.switching.direct = !settings.switching.direct; });
        // Later streams start with the delay unknown, and the running oracle is told as well.
        present->wiring.delay.reset();
        if (oracle)
            oracle->noteChangeOfMode();
    });
}

void Hardware::behave() {
    perform([this] {
        endOutage();
        ambushed = Call::enum_end;
        driver.misbehave([](auto& faults) { faults.failing.clear(); });
    });
}

// Observations

void Hardware::noteRestart() {
    post([this] {
        if (oracle)
            oracle->noteRestart();
    });
}

void Hardware::letTurnsPass(int32_t count) const {
    waitUntil([this, end = turns + count] { return turns >= end; });
}

std::optional<std::string> Hardware::awaitRecovery(const std::function<bool()>& calledOff) {
    perform([] {}); // What was heard before this moment is not enough.
    waitUntil([&] { return heardEnough || calledOff(); });
    std::optional<std::string> lapse;
    // The oracle belongs to the driver's thread, so its answer is fetched there.
    perform([&] { lapse = oracle ? oracle->lapse() : std::nullopt; });
    return lapse;
}

} // namespace Kestrova::Quarn::Scenario
