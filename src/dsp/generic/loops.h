// What the kernels are made of: loops that the compiler can vectorise.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Kestrova::DSP::QUARN_DSP_BUILD {

using Index = std::ptrdiff_t;

/// Runs `body(i)` for each frame, several at a time. No frame may read what another one writes,
/// which holds as long as any two buffers are the same or apart.
template <class Body>
[[gnu::always_inline]] inline void forEachFrame(Index count, Body body) {
#ifndef __clang__
#pragma GCC ivdep
#endif
    for (Index i = 0; i < count; ++i)
        body(i);
}

/// The most buffers that one pass over the frames keeps in registers.
inline constexpr int32_t kMaxUnrolledBuffers = 8;

/// Calls `path` with `bufferCount` as a `std::integral_constant`, so that its loops over the buffers
/// unroll. A count outside 1 to `kMaxUnrolledBuffers` calls nothing.
template <int32_t kCount = 1, class Path>
void withUnrolledCount(int32_t bufferCount, Path path) {
    if (bufferCount == kCount)
        path(std::integral_constant<int32_t, kCount>{});
    else if constexpr (kCount < kMaxUnrolledBuffers)
        withUnrolledCount<kCount + 1>(bufferCount, path);
}

/// The same, but a greater count takes a general path: `path` gets it as it is.
template <class Path>
void withBufferCount(int32_t bufferCount, Path path) {
    if (bufferCount > kMaxUnrolledBuffers)
        path(bufferCount);
    else
        withUnrolledCount(bufferCount, path);
}

/// Hides a constant from the optimiser. Clipping to limits that it knows, it builds branches where
/// one minimum and one maximum would do.
template <class Real>
Real opaque(Real value) {
    asm("" : "+x"(value));
    return value;
}

// Unlike those of the standard library, these belong to one build.
template <class T>
T smaller(T a, T b) {
    return a < b ? a : b;
}

template <class T>
T larger(T a, T b) {
    return a > b ? a : b;
}

template <class T>
T clip(T value, T low, T high) {
    return smaller(larger(value, low), high);
}

inline float magnitude(float x) {
    return __builtin_fabsf(x);
}

inline double magnitude(double x) {
    return __builtin_fabs(x);
}

inline float withSignOf(float value, float sign) {
    return __builtin_copysignf(value, sign);
}

inline double withSignOf(double value, double sign) {
    return __builtin_copysign(value, sign);
}

/// `dst` may be `src`.
inline void copyBytes(Index count, const void* src, void* dst) {
    if (count > 0)
        std::memmove(dst, src, count);
}

template <class Sample>
void copySamples(Index count, const Sample* src, Sample* dst) {
    copyBytes(count * Index{sizeof(Sample)}, src, dst);
}

template <class Sample>
void clearSamples(Index count, Sample* buffer) {
    if (count > 0)
        std::memset(buffer, 0, count * sizeof(Sample));
}

template <class Sample>
void scaleSamples(Index count, const Sample* src, Sample* dst, float gain) {
    forEachFrame(count, [=](Index i) { dst[i] = src[i] * gain; });
}

/// The largest magnitude among some samples, leaving out NaNs. Magnitudes order as their bits do,
/// and the compiler vectorises a maximum of integers where it will not touch one of floats.
template <class Real>
class Peak {
public:
    void add(Real x) {
        bits = larger(bits, std::bit_cast<Bits>(magnitude(x)) | (__builtin_isnan(x) ? kNone : 0));
    }

    bool empty() const { return bits == kNone; }
    Real value() const { return std::bit_cast<Real>(bits); }

    void raise(Real& peak) const {
        if (!empty() && value() > peak)
            peak = value();
    }

private:
    using Bits = std::conditional_t<sizeof(Real) == sizeof(int32_t), int32_t, int64_t>;
    static constexpr Bits kNone = -1;

    Bits bits = kNone;
};

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
