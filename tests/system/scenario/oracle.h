// Feeds the driver's inputs and judges its outputs, for a client that copies input n to output n.
//
// The signal is loud noise that never repeats, with 16 bits so that every sample type and precision
// carries it exactly. Audio that is old, early, or of another channel is therefore neither exact nor a fade.
#pragma once

#include "standins/loopback/control.h"
#include "system/codings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kestrova::Quarn::Scenario {

/// Fades are shortest at the one and longest at the other.
inline constexpr double kLowestRate = 32000;
inline constexpr double kHighestRate = 96000;

/// Judges one stream, from a start of the driver to its stop. For the driver's thread.
class Oracle {
public:
    /// The callbacks after a disturbance that need not be exact.
    static constexpr int32_t kCallbacksToRecover = 10;

    struct Wiring {
        std::vector<Coding> inputs;
        std::vector<Coding> outputs;
        /// Callbacks from an input to its output: 0 in direct mode, 1 through the FIFOs. Unknown once the
        /// driver has changed its mode, since the library keeps to the one that it saw first.
        std::optional<int32_t> delay;
    };

    /// No two streams of a process may have one `serial`.
    Oracle(Wiring wiring, uint32_t serial) : wiring(std::move(wiring)), callback(uint64_t{serial} << 32) {}

    void feed(const Standin::Period& period);
    /// Answers what is wrong, when an output is neither exact nor a fade nor silence.
    std::optional<std::string> judge(const Standin::Period& period);

    /// The count of callbacks begins again.
    void noteDisturbance() { calmCallbacks = 0; }
    void noteChangeOfMode();
    /// The library was entitled to cut the stream and fade it in again.
    void noteRestart();

    /// Whether the time to recover is over, and some more callbacks have been judged.
    bool hasHeardEnough() const;
    /// The first callback that was not exact when it had to be. It is a fault unless the stream is being
    /// stopped or restarted, which shows only later.
    const std::optional<std::string>& lapse() const { return firstLapse; }

private:
    /// From the best to the worst.
    enum class Sound { exact, fadeOrSilence, wrong };

    Sound listen(const Standin::Period& period, int32_t delay) const;
    Sound listen(const Standin::Period& period, int32_t delay, std::size_t channel) const;
    std::string describe(const Standin::Period& period, const char* finding) const;
    std::string explain(const Standin::Period& period) const;

    Wiring wiring;
    uint64_t callback; ///< Selects the signal.
    bool delayConfirmed = false;
    bool fadedIn = false;
    int32_t allowance = kCallbacksToRecover;
    int32_t calmCallbacks = 0;
    std::optional<std::string> firstLapse;
};

} // namespace Kestrova::Quarn::Scenario
