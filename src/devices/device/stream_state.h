#pragma once

#include <atomic>
#include <cstdint>

namespace Kestrova::Quarn {

/// A start and a stop lead through these in order, and back to `stopped`.
enum class DeviceRunState : int32_t {
    stopped,
    fadingIn,  ///< Entered by the control side.
    running,   ///< Entered by the processing thread, when the fade is over.
    fadingOut, ///< Entered by the control side.
    draining,  ///< The last samples are on their way out. The driver's thread ends it.
};

/// How far the FIFOs have come since the stream began, or since it last lost its beat. One word, so that a
/// stop or a resync on another thread takes both steps back at once, and a step forward from a state that
/// is gone fails.
enum class Alignment : int32_t {
    none,
    aligned, ///< The FIFOs are in step with the block position.
    primed,  ///< And the first block has reached the driver.
};

/// All that a device knows of the stream from one start to its stop. Each field names who sets it.
struct StreamState {
    std::atomic<DeviceRunState> runState = DeviceRunState::stopped;
    /// While set, the driver's thread touches nothing else here.
    std::atomic<bool> stopped = true;
    /// Buffers until the drain is over. Set by whoever begins it, counted down by the driver's thread.
    std::atomic<int64_t> drainCount = 0;

    // Finding the beat. Set by the driver's thread, and taken back by a stop.
    std::atomic<bool> stampsChecked = false;
    std::atomic<bool> awaitingAlignment = false; ///< Not aligned once since the start.
    std::atomic<Alignment> alignment = Alignment::none;
    std::atomic<bool> latenciesValid = false;
    std::atomic<int64_t> inputFrames = 0; ///< In the FIFOs, while not aligned.
    std::atomic<int64_t> lastProcessNs = 0;
    std::atomic<int64_t> periodNs = 0; ///< Between the driver's last two callbacks.

    // Trouble. Raised by the audio threads, and taken by the timer.
    std::atomic<bool> dropout = false;
    std::atomic<bool> outputFailed = false;
    std::atomic<bool> resyncPending = false;

    /// Ends the stream. For the driver's thread, or for whoever keeps that thread out.
    void reset() {
        stampsChecked = latenciesValid = false;
        alignment = Alignment::none;
        dropout = outputFailed = resyncPending = false;
        inputFrames = lastProcessNs = periodNs = drainCount = 0;
        awaitingAlignment = true;
        runState = DeviceRunState::stopped;
        stopped = true;
    }
};

} // namespace Kestrova::Quarn
