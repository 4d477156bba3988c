// The floating-point control state of the calling thread, on x86-64 in two registers. MXCSR holds the
// rounding mode, flush-to-zero, denormals-are-zero, the exception masks and the sticky exception flags of
// float and double arithmetic. The x87 unit's control word holds the precision, the rounding mode and the
// exception masks of `long double` arithmetic. The ABIs of both targets keep the control bits of both
// across a call; the x87 unit's status word, its flags, is not kept by any call.
//
// A thread that runs foreign code (a driver's, or a host's) may hold any such state, and every float
// operation of ours on that thread obeys it. Our conversions, mixes and fades are exact only under the
// default MXCSR, so the library keeps its work inside a `DefaultFloatControl`, a call into a driver inside
// a `KeptFloatControl`, and a call into the host's code on a thread of ours inside a `HostFloatControl`.
// Nothing of ours computes on the x87 unit: the scopes put its control word back where foreign code may
// have changed it, and set it nowhere. Only the processing thread, when it begins, sets the word that the
// system gives a thread it starts afresh, for the client's code there.
#pragma once

#include <cstdint>

#include <xmmintrin.h>

namespace Kestrova {

/// The MXCSR of the calling thread, whole.
inline uint32_t currentFloatControl() {
    return _mm_getcsr();
}

/// Replaces the MXCSR of the calling thread, whole: also its sticky flags.
inline void setFloatControl(uint32_t state) {
    _mm_setcsr(state);
}

/// The x87 control word of the calling thread.
inline uint16_t currentX87Control() {
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

/// Replaces the x87 control word of the calling thread.
inline void setX87Control(uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word));
}

/// Round to nearest, even on a tie; every exception masked; denormal operands and results kept as they
/// are; no flag raised. The one state under which float results are those of the language's rules.
/// Flush-to-zero and denormals-are-zero are not kept from the thread: a denormal sample, a tail of a
/// fade or a small gain would then become zero, and no longer be bit for bit what it is by default.
inline constexpr uint32_t kDefaultFloatControl = 0x1F80;

/// Puts back, when it ends, the MXCSR and the x87 control word that the thread had when it began,
/// whatever ran in between. Loading the word costs less than reading it to see whether it changed.
class KeptFloatControl {
public:
    KeptFloatControl() : kept(currentFloatControl()), keptX87(currentX87Control()) {}
    ~KeptFloatControl() {
        setFloatControl(kept);
        setX87Control(keptX87);
    }
    KeptFloatControl(const KeptFloatControl&) = delete;
    KeptFloatControl& operator=(const KeptFloatControl&) = delete;

private:
    const uint32_t kept;
    const uint16_t keptX87;
};

/// The default MXCSR for its lifetime, and then the thread's own state again, the x87 control word too.
/// The x87 word stays as it is found, since nothing of ours depends on it.
class DefaultFloatControl {
public:
    DefaultFloatControl() { setFloatControl(kDefaultFloatControl); }
    DefaultFloatControl(const DefaultFloatControl&) = delete;
    DefaultFloatControl& operator=(const DefaultFloatControl&) = delete;

private:
    const KeptFloatControl kept;
};

/// Around a call into the host's code on a thread of ours, where our own work runs under the default
/// MXCSR: the host's code finds the MXCSR that it left at its last such call (at first the default), and
/// the default is back once it returns. So a client may set, say, flush-to-zero once for all its blocks,
/// and the conversions around its calls stay exact. The host's x87 control word needs no keeping: nothing
/// of ours changes it on our threads after they begin, and every call into a driver puts it back.
class HostFloatControl {
public:
    /// `kept` is the host's MXCSR between its calls, and outlives this.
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
