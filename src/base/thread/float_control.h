// The floating-point control state of the calling thread: on x86-64 the MXCSR register, which holds the
// rounding mode, flush-to-zero, denormals-are-zero, the exception masks and the sticky exception flags.
//
// A thread that runs foreign code (a driver's, or a host's) may hold any such state, and every float
// operation of ours on that thread obeys it. Our conversions, mixes and fades are exact only under the
// default state, so the library keeps its work inside a `DefaultFloatControl`, a call into a driver inside
// a `KeptFloatControl`, and a call into the host's code on a thread of ours inside a `HostFloatControl`.
#pragma once

#include <cstdint>

#include <xmmintrin.h>

namespace Kestrova {

/// The state of the calling thread, whole.
inline uint32_t currentFloatControl() {
    return _mm_getcsr();
}

/// Replaces the state of the calling thread, whole: also its sticky flags.
inline void setFloatControl(uint32_t state) {
    _mm_setcsr(state);
}

/// Round to nearest, even on a tie; every exception masked; denormal operands and results kept as they
/// are; no flag raised. The one state under which float results are those of the language's rules.
/// Flush-to-zero and denormals-are-zero are not kept from the thread: a denormal sample, a tail of a
/// fade or a small gain would then become zero, and no longer be bit for bit what it is by default.
inline constexpr uint32_t kDefaultFloatControl = 0x1F80;

/// Puts back, when it ends, the state that the thread had when it began, whatever ran in between.
class KeptFloatControl {
public:
    KeptFloatControl() : kept(currentFloatControl()) {}
    ~KeptFloatControl() { setFloatControl(kept); }
    KeptFloatControl(const KeptFloatControl&) = delete;
    KeptFloatControl& operator=(const KeptFloatControl&) = delete;

private:
    const uint32_t kept;
};

/// The default state for its lifetime, and then the thread's own again.
class DefaultFloatControl {
public:
    DefaultFloatControl() { setFloatControl(kDefaultFloatControl); }
    DefaultFloatControl(const DefaultFloatControl&) = delete;
    DefaultFloatControl& operator=(const DefaultFloatControl&) = delete;

private:
    const KeptFloatControl kept;
};

/// Around a call into the host's code on a thread of ours, where our own work runs under the default
/// state: the host's code finds the state that it left at its last such call (at first the default), and
/// the default is back once it returns. So a client may set, say, flush-to-zero once for all its blocks,
/// and the conversions around its calls stay exact.
class HostFloatControl {
public:
    /// `kept` is the host's state between its calls, and outlives this.
    explicit HostFloatControl(uint32_t& kept) : kept(kept) { setFloatControl(kept); }
    ~HostFloatControl() {
        kept = currentFloatControl();
        setFloatControl(kDefaultFloatControl);
    }
    HostFloatControl(const HostFloatControl&) = delete;
    HostFloatControl& operator=(const HostFloatControl&) = delete;

private:
    uint32_t& kept;
};

} // namespace Kestrova
