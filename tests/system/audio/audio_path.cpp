/*
 * Plays noise through the rig and names what each buffer switch gave back with one character.
 * `feed` fills the inputs and remembers them, the client copies them to the outputs, and `judge`
 * compares those with what was due. Through the FIFOs the order of the two threads is forced:
 * gates hold up a block, and `observe` sees the system calls of both threads and runs the hooks
 * `beforeWait` and `afterWake` on the test's thread.
 */
#include "system/audio/audio_path.h"

#include <algorithm>

namespace Kestrova::Quarn {

void Gate::open() {
    // Without the lock the change could fall between the check in `pass` and its sleep, and the
    // notice would be lost.
    const std::lock_guard guard(mutex);
    closed = false;
    opened.notify_all();
}

void Gate::pass() {
    std::unique_lock lock(mutex);
    // Set only when the gate is closed, so `awaitArrival` waits for a thread that is really held
    // and not for one passing through.
    occupied = closed.load();
    opened.wait(lock, [this] { return !closed; });
    occupied = false;
}

AudioPath::AudioPath(Mode mode, const RigSetup& setup) : Rig(setup), mode(mode) {
    driver->configure([&](auto& settings) {
        settings.bufferSize = kFrames;
        settings.switching.direct = mode == Mode::direct;
        settings.switching.loop = false;
        settings.inputs[0].type = settings.outputs[0].type = OksaSampleType::int24;
        settings.inputs[1].type = settings.outputs[1].type = OksaSampleType::int16;
    });
    onProcess = [this](const ClientBlock& block) {
        // The thread is busy from here on, until `observe` sees its next wait.
        processingWaits = false;
        inCallback.pass();
        for (const int32_t index : {0, 1})
            std::ranges::copy(block.samples(input(index)), block.samples(output(index)).begin());
        if (onBlock)
            onBlock(block);
    };
}

AudioPath::~AudioPath() {
    // Comes before the stop, since a block still held at the gate could not finish.
    inCallback.open();
    if (manager)
        manager->stop(true); // The watch must outlast the processing thread.
}

// Playing

void AudioPath::feed(const Standin::Period& period) {
    // Keeps the inputs of the switch before, which are what the FIFOs play now, and leaves `fed`
    // empty for the new ones.
    fedBefore = std::exchange(fed, {});
    for (const Standin::Period::Half half : period.inputs.first(2)) {
        std::ranges::generate(half, [this] { return static_cast<std::byte>(noise() >> 8); });
        fed.emplace_back(half.begin(), half.end());
    }
    if (tap.feed)
        tap.feed(period);
}

char AudioPath::judge(const Standin::Period& period) {
    if (tap.read)
        tap.read(period);
    // At the first switch through the FIFOs nothing is due yet, so anything but silence is judged
    // as `kOther`.
    const Channels& due = mode == Mode::direct ? fed : fedBefore;
    const auto judgeChannel = [&](std::size_t index) {
        const Standin::Period::Half half = period.outputs[index];
        if (std::ranges::all_of(half, [](std::byte value) { return value == std::byte{}; }))
            return kSilence;
        const auto isExactFrom = [&](std::size_t frame) {
            // Turns a frame into a byte offset for either sample width. In a half of 768 bytes,
            // frame 240 begins at 240 * 768 / 256 = 720, so a fade-in is judged by its last 48
            // bytes.
            const std::size_t skipped = frame * half.size() / kFrames;
            return !due.empty() &&
                   std::ranges::equal(half.subspan(skipped), std::span(due[index]).subspan(skipped));
        };
        return isExactFrom(0) ? kExact : isExactFrom(kFadeFrames) ? kFadeIn : kOther;
    };
    return judgeChannel(0) == judgeChannel(1) ? judgeChannel(0) : kOther;
}

std::string AudioPath::play(int switches) {
    std::string played;
    // Runs when the output of the switch can be read. Opening the gate only now keeps the block
    // from finishing early in `afterOutputStep`, and clearing `afterWake` keeps an unused hook
    // from firing in a later switch.
    const auto read = [&](const Standin::Period& period) {
        played += judge(period);
        afterWake = nullptr;
        inCallback.open();
    };
    for (int done = 0; done < switches; ++done) {
        if (mode == Mode::fifo && finish == Finish::afterOutputStep)
            inCallback.close();
        else if (mode == Mode::fifo)
            finishNextBlockFirst();
        EXPECT_TRUE(step({[this](const auto& period) { feed(period); }, read}));
    }
    return played;
}

/// Holds the driver's thread where it wakes the processing thread, until that block is done.
void AudioPath::finishNextBlockFirst() {
    // The counts below are taken once the thread waits, so that a block still under way is not
    // mistaken for the next one.
    eventually([this] { return processingWaits.load(); });
    const auto switchesDone = [this] { return driver->records().count(Standin::Call::outputReady); };
    afterWake = [=, this, blocks = blockCount.load(), switches = switchesDone()] {
        if (switchesDone() != switches)
            return; // It was a stop that was woken, at the end of its drain.
        eventually([&] { return blockCount > blocks; });
        awaitBlocks();
    };
}

std::string AudioPath::playHeldUp(Gate& gate, int switches, const std::function<void(int done)>& afterEach) {
    std::string played;
    gate.close();
    for (int done = 0; done < switches; ++done) {
        driver->step({[this](const auto& period) { feed(period); },
                      [&](const auto& period) { played += judge(period); }});
        // The first block arrives here and stays, so in later rounds this returns at once while
        // their blocks queue up behind it.
        gate.awaitArrival();
        if (afterEach)
            afterEach(done + 1);
    }
    gate.open();
    awaitBlocks();
    return played;
}

// Stopping

void AudioPath::draining(const std::function<void()>& stop, const std::function<void()>& drain) {
    beforeWait = drain;
    stop();
    // `observe` empties `beforeWait` when it runs the drain. If it is still set, the stop never
    // waited; the exchange also keeps it from running in some later wait.
    EXPECT_FALSE(std::exchange(beforeWait, nullptr)) << "the stop did not wait";
}

void AudioPath::stopDraining(bool immediate, const std::function<void()>& drain) {
    draining([&] { EXPECT_EQ(manager->stop(immediate), kResultOk); }, drain);
}

void AudioPath::stopNow() {
    stopDraining(true, [this] { step(); });
}

void AudioPath::observe(SystemCall call) {
    if (onSystemCall)
        onSystemCall(call);
    if (std::this_thread::get_id() != testThread) {
        if (call == SystemCall::wait)
            processingWaits = true;
    } else if (call == SystemCall::wait && beforeWait) {
        // Emptied before the call, because the drain makes system calls of its own that come back
        // here and must not start it again.
        std::exchange(beforeWait, nullptr)();
    } else if (call == SystemCall::wake && !driver->isRunning()) { // That thread is starting or ending.
        processingWaits = false;
    } else if (call == SystemCall::woke && afterWake) {
        std::exchange(afterWake, nullptr)();
    }
}

} // namespace Kestrova::Quarn
