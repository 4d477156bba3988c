/*
 * Runs the periods of a stream, either on a thread that keeps time by the steady clock or through
 * `step`. A period claims the stream for its thread, takes in the pending disturbance, calls the
 * library or stalls, and then moves position and time on. One mutex and one condition variable
 * serve starting, stopping and the waits for periods and library calls. The mutex is free during
 * callbacks, so that they can reach back into the stream.
 */
#include "standins/loopback/stream.h"

#include <chrono>
#include <cmath>

namespace Standin {

namespace {

using Clock = std::chrono::steady_clock;

/// The time stamp of the first buffer switch after a start.
constexpr double kStartTimeNs = 1e9;
/// A thread that has fallen further behind than this does not try to catch up.
constexpr std::chrono::milliseconds kMaxBacklog{100};

// 256 frames at 48000 take about 5.33 ms. A rate below 1, or one that is not a number, counts as
// 1, so the division stays finite.
double periodNs(int32_t frames, double sampleRate) {
    // A test may have the driver report a rate that nothing can run at.
    return 1e9 * frames / (sampleRate >= 1 ? sampleRate : 1);
}

} // namespace

Stream::Stream(LoopbackDevice& device, Buffers buffers, int32_t frames, const OksaCallbacks& callbacks)
    : frames(frames), device(device), callbacks(callbacks), buffers(std::move(buffers)) {}

// Starting and stopping

void Stream::start(bool stepped, int64_t startPosition) {
    std::unique_lock lock(mutex);
    if (running)
        return;
    // A `stop` on the period's own thread returns without waiting for that period, which may still
    // be using the fields set below.
    awaitOthersPeriod(lock);
    buffers.flush();
    bufferIndex = 0;
    position = startPosition;
    timeNs = kStartTimeNs;
    running = true;
    if (!stepped)
        thread = std::thread([this] { run(); });
}

void Stream::stop() {
    std::unique_lock lock(mutex);
    running = false;
    changed.notify_all();
    awaitOthersPeriod(lock);
    // The thread needs the mutex to see that it must end, so joining with it held would hang.
    lock.unlock();
    if (thread.joinable())
        thread.join();
}

void Stream::close() {
    stop();
    std::unique_lock lock(mutex);
    // Set before the wait, so that no new call gets in and the number can only fall.
    closed = true;
    changed.wait(lock, [this] { return callsInProgress == 0; });
}

bool Stream::isRunning() {
    const std::lock_guard lock(mutex);
    return running;
}

// Who is inside the library

bool Stream::enterCall() {
    const std::lock_guard lock(mutex);
    if (!closed)
        ++callsInProgress;
    return !closed;
}

void Stream::leaveCall() {
    const std::lock_guard lock(mutex);
    --callsInProgress;
    changed.notify_all();
}

bool Stream::enterPeriod() {
    std::unique_lock lock(mutex);
    // A `step` from inside a callback would otherwise wait for its own period to end.
    if (periodThread == std::this_thread::get_id())
        return false;
    changed.wait(lock, [this] { return !running || periodThread == std::thread::id(); });
    if (running)
        periodThread = std::this_thread::get_id();
    return running;
}

void Stream::leavePeriod() {
    const std::lock_guard lock(mutex);
    periodThread = {};
    changed.notify_all();
}

void Stream::awaitOthersPeriod(std::unique_lock<std::mutex>& lock) {
    if (periodThread != std::this_thread::get_id())
        changed.wait(lock, [this] { return periodThread == std::thread::id(); });
}

// Periods

bool Stream::step(const Tap& tap) {
    // Stalled periods do not count as a step: with two of them pending, this runs three periods,
    // and only the third switches buffers.
    Outcome outcome = Outcome::stalled;
    while (outcome == Outcome::stalled)
        outcome = runPeriod(tap);
    return outcome == Outcome::switched;
}

void Stream::run() {
    for (auto due = Clock::now();;) {
        const double period = periodNs(frames, device.state.lock()->settings.sampleRate);
        // A period due 250 ms ago is moved to 100 ms ago: the older backlog is dropped, and the
        // rest runs without waiting.
        due = std::max(due + std::chrono::nanoseconds(std::llround(period)), Clock::now() - kMaxBacklog);
        if (std::unique_lock lock(mutex); changed.wait_until(lock, due, [this] { return !running; }))
            return;
        runPeriod({});
    }
}

Stream::Outcome Stream::runPeriod(const Tap& tap) {
    // Copied out, so that the state is unlocked again before the callbacks run.
    const auto [switching, sampleRate, vanished] = [this] {
        const auto state = device.state.lock();
        return std::tuple(state->settings.switching, state->settings.sampleRate, state->faults.vanished);
    }();
    if (vanished || !enterPeriod())
        return Outcome::refused;
    const Leaving leaving{*this, &Stream::leavePeriod};

    position += disturbance.frames.exchange(0);
    timeNs += static_cast<double>(disturbance.nanoseconds.exchange(0));
    const bool stalled = disturbance.stalledPeriods > 0;
    if (stalled) {
        --disturbance.stalledPeriods;
        buffers.playSilence();
    } else {
        switchBuffers(switching, tap);
    }
    // Stalled periods count too: after a switch at 0 and one stall of 256 frames, the next switch
    // is at 512.
    position += frames;
    timeNs += periodNs(frames, sampleRate);
    return stalled ? Outcome::stalled : Outcome::switched;
}

void Stream::switchBuffers(const LoopbackSettings::Switching& switching, const Tap& tap) {
    // Published before the callback, so that `stamp` already gives this switch's values during it.
    const Stamp now = *latest.lock() = {position, std::llround(timeNs)};
    const Period period{now.position,
                        now.timeNs,
                        bufferIndex,
                        frames,
                        buffers.inputs(bufferIndex),
                        buffers.outputs(bufferIndex)};
    if (switching.loop)
        buffers.record(bufferIndex);
    if (tap.feed)
        tap.feed(period);

    // The driver may have been stopped during the tap.
    if (!tap.feed || isRunning()) {
        callBack(switching, now);
        if (tap.read)
            tap.read(period);
    }
    if (switching.loop)
        buffers.play(bufferIndex);
    bufferIndex ^= 1;
}

void Stream::callBack(const LoopbackSettings::Switching& switching, const Stamp& now) {
    if (!switching.withTime) {
        callbacks.bufferSwitch(bufferIndex, switching.direct);
        return;
    }
    OksaTimeInfo info{};
    info.systemTime = OksaInt64::from(now.timeNs);
    info.samplePosition = OksaInt64::from(now.position);
    // At position 512 with an offset of 1000, the time code reads 1512.
    if (readsTimeCode) {
        info.timeCode.samples = OksaInt64::from(now.position + switching.timeCodeOffset);
        info.timeCode.flags = switching.timeCodeFlags;
    }
    callbacks.bufferSwitchWithTime(&info, bufferIndex, switching.direct);
}

} // namespace Standin
