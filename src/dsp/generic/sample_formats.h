// How drivers lay samples out in memory, and the loops that read and write them.
#pragma once

#include "dsp/generic/loops.h"

#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace Kestrova::DSP::QUARN_DSP_BUILD {

enum class ByteOrder { native, swapped };

/// Samples stored as a `Stored`, at any address, and handled as a `Handled`.
template <class Stored, class Handled, ByteOrder kOrder>
struct Layout {
    using Value = Handled;
    static constexpr Index kBytes = sizeof(Stored);

    static Value load(const void* samples, Index i) {
        Word word;
        std::memcpy(&word, static_cast<const std::byte*>(samples) + i * kBytes, kBytes);
        return std::bit_cast<Stored>(inOrder(word));
    }

    static void store(void* samples, Index i, Value value) {
        const Word word = inOrder(std::bit_cast<Word>(static_cast<Stored>(value)));
        std::memcpy(static_cast<std::byte*>(samples) + i * kBytes, &word, kBytes);
    }

#ifdef __AVX2__
    // What `load` gives for the integer samples `first` to `first + 7`, or to `first + 3`, in
    // `int32_t` lanes. Narrow samples come with a widening load straight from memory. Over a loop of
    // `load` the compiler reads as many narrow samples as fill a vector and splits them, which is
    // slower.

    static __m256i loadEight(const void* samples, Index first) {
        const std::byte* at = static_cast<const std::byte*>(samples) + first * kBytes;
        if constexpr (kBytes == 4)
            return inOrder(_mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(at)));
        else if constexpr (kBytes == 2 && kOrder == ByteOrder::native)
            return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i_u*>(at)));
        else if constexpr (kBytes == 2)
            return swappedToTopOfLane(
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i_u*>(at))));
        else if constexpr (std::is_signed_v<Stored>)
            return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(at)));
        else
            return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(at)));
    }

    static __m128i loadFour(const void* samples, Index first) {
        const std::byte* at = static_cast<const std::byte*>(samples) + first * kBytes;
        if constexpr (kBytes == 4)
            return inOrder(_mm_loadu_si128(reinterpret_cast<const __m128i_u*>(at)));
        else if constexpr (kBytes == 2)
            return _mm_cvtepi16_epi32(inOrder(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(at))));
        else if constexpr (std::is_signed_v<Stored>)
            return _mm_cvtepi8_epi32(_mm_loadu_si32(at));
        else
            return _mm_cvtepu8_epi32(_mm_loadu_si32(at));
    }
#endif

private:
    using Word =
        std::conditional_t<kBytes == 1, uint8_t, std::conditional_t<kBytes == 2, uint16_t, uint32_t>>;

    static Word inOrder(Word word) {
        if constexpr (kOrder == ByteOrder::native)
            return word;
        else if constexpr (kBytes == 2)
            return __builtin_bswap16(word);
        else
            return __builtin_bswap32(word);
    }

#ifdef __AVX2__
    /// Eight swapped 16-bit samples, given in each half of `twice`, as `int32_t` lanes. One shuffle
    /// puts each into the top of its lane in native order, and an arithmetic shift brings it down.
    /// That is faster than a shuffle and a widening, which both need the unit that shuffles.
    static __m256i swappedToTopOfLane(__m256i twice) {
        constexpr char kNone = -128;
        const __m256i order = _mm256_setr_epi8(kNone, kNone, 1, 0, kNone, kNone, 3, 2, kNone, kNone, 5, 4,
                                               kNone, kNone, 7, 6, kNone, kNone, 9, 8, kNone, kNone, 11, 10,
                                               kNone, kNone, 13, 12, kNone, kNone, 15, 14);
        return _mm256_srai_epi32(_mm256_shuffle_epi8(twice, order), 16);
    }

    /// The same for each sample of a vector.
    template <class Vector>
    static Vector inOrder(Vector samples) {
        if constexpr (kOrder == ByteOrder::native || kBytes == 1) {
            return samples;
        } else {
            const __m128i order = kBytes == 2
                                      ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                                      : _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
            if constexpr (sizeof(Vector) == 16)
                return _mm_shuffle_epi8(samples, order);
            else
                return _mm256_shuffle_epi8(samples, _mm256_set_m128i(order, order));
        }
    }
#endif
};

/// Samples of three bytes. No vector has lanes of that size, so they pass through a block of `int32_t`.
template <ByteOrder kOrder>
struct PackedLayout {
    using Value = int32_t;
    static constexpr Index kBytes = 3;

    static void unpack(const void* samples, Index count, int32_t* values) {
        const auto* bytes = static_cast<const uint8_t*>(samples);
        Index i = 0;
#ifdef __AVX2__
        for (; i + kShuffled <= count; i += kShuffled)
            _mm256_storeu_si256(reinterpret_cast<__m256i_u*>(values + i), loadEight(bytes, i));
#endif
        for (; i < count; ++i) {
            const uint8_t* sample = bytes + i * kBytes;
            values[i] = static_cast<int8_t>(sample[kHigh]) << 16 | sample[1] << 8 | sample[kLow];
        }
    }

    static void pack(const int32_t* values, Index count, void* samples) {
        auto* bytes = static_cast<uint8_t*>(samples);
        Index i = 0;
#ifdef __AVX2__
        for (; i + kShuffled <= count; i += kShuffled)
            packEight(values + i, bytes + i * kBytes);
#endif
        for (; i < count; ++i) {
            uint8_t* sample = bytes + i * kBytes;
            sample[kLow] = static_cast<uint8_t>(values[i]);
            sample[1] = static_cast<uint8_t>(values[i] >> 8);
            sample[kHigh] = static_cast<uint8_t>(values[i] >> 16);
        }
    }

#ifdef __AVX2__
    /// Samples `first` to `first + 7` in `int32_t` lanes. Reads bytes 0 to 15 and 8 to 23 of them, so
    /// nothing beyond the eight samples.
    static __m256i loadEight(const void* samples, Index first) {
        const std::byte* bytes = static_cast<const std::byte*>(samples) + first * kBytes;
        const auto toTopOfLane = [](int at) {
            return (at + kHigh) << 24 | (at + 1) << 16 | (at + kLow) << 8;
        };
        const __m256i order =
            _mm256_setr_epi32(toTopOfLane(0), toTopOfLane(3), toTopOfLane(6), toTopOfLane(9), toTopOfLane(4),
                              toTopOfLane(7), toTopOfLane(10), toTopOfLane(13));
        const __m256i halves = _mm256_loadu2_m128i(reinterpret_cast<const __m128i_u*>(bytes + 8),
                                                   reinterpret_cast<const __m128i_u*>(bytes));
        return _mm256_srai_epi32(_mm256_shuffle_epi8(halves, order), 8);
    }
#endif

private:
    // Where a sample has its least and its most significant byte.
    static constexpr int kLow = kOrder == ByteOrder::native ? 0 : 2;
    static constexpr int kHigh = 2 - kLow;

#ifdef __AVX2__
    static constexpr Index kShuffled = 8;

    /// Closes the gaps within each half of the vector, then the one between the halves.
    static void packEight(const int32_t* values, uint8_t* bytes) {
        const __m128i order = _mm_setr_epi8(kLow, 1, kHigh, 4 + kLow, 5, 4 + kHigh, 8 + kLow, 9, 8 + kHigh,
                                            12 + kLow, 13, 12 + kHigh, 0, 0, 0, 0);
        const __m256i halves = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(values)), _mm256_set_m128i(order, order));
        const __m256i packed = _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i_u*>(bytes), _mm256_castsi256_si128(packed));
        _mm_storeu_si64(bytes + 16, _mm256_extracti128_si256(packed, 1));
    }
#endif
};

template <class SampleLayout, int32_t kSilentValue = 0>
struct IntegerFormat : SampleLayout {
    static constexpr int32_t kBits = 8 * SampleLayout::kBytes;
    static constexpr int32_t kSilence = kSilentValue;
    static constexpr float kFullScale = 1u << (kBits - 1);
};

template <ByteOrder kOrder, bool kClips>
struct FloatFormat : Layout<float, float, kOrder> {
    static constexpr bool kClipped = kClips;
    static constexpr bool kNative = kOrder == ByteOrder::native;
};

using Int8 = IntegerFormat<Layout<int8_t, int32_t, ByteOrder::native>>;
using Uint8 = IntegerFormat<Layout<uint8_t, int32_t, ByteOrder::native>, 128>;
using Int16 = IntegerFormat<Layout<int16_t, int32_t, ByteOrder::native>>;
using Int16Swapped = IntegerFormat<Layout<int16_t, int32_t, ByteOrder::swapped>>;
using Int24 = IntegerFormat<PackedLayout<ByteOrder::native>>;
using Int24Swapped = IntegerFormat<PackedLayout<ByteOrder::swapped>>;
using Int32 = IntegerFormat<Layout<int32_t, int32_t, ByteOrder::native>>;
using Int32Swapped = IntegerFormat<Layout<int32_t, int32_t, ByteOrder::swapped>>;
using Float32 = FloatFormat<ByteOrder::native, false>;
using Float32Swapped = FloatFormat<ByteOrder::swapped, false>;
using ClippedFloat32 = FloatFormat<ByteOrder::native, true>;
using ClippedFloat32Swapped = FloatFormat<ByteOrder::swapped, true>;

template <class Format>
concept IsFloat = std::is_same_v<typename Format::Value, float>;

template <class Format>
concept IsPacked = Format::kBytes == 3;

inline int32_t validShift(int32_t shift) {
    return clip(shift, 0, 31);
}

/// How many packed frames are staged at a time.
inline constexpr Index kStagedFrames = 256;

/// Calls `take(frame, channel, value)` for each sample of `count` interleaved frames.
template <class Format, int kChannels, class Take>
void readFrames(const void* src, Index count, Take take) {
    if constexpr (IsPacked<Format>) {
        alignas(32) int32_t staged[kStagedFrames * kChannels];
        for (Index first = 0; first < count; first += kStagedFrames) {
            const Index frames = smaller(count - first, kStagedFrames);
            Format::unpack(static_cast<const std::byte*>(src) + first * kChannels * Format::kBytes,
                           frames * kChannels, staged);
            readFrames<Int32, kChannels>(staged, frames, [&](Index i, int channel, int32_t value) {
                take(first + i, channel, value);
            });
        }
    } else {
        forEachFrame(count, [&](Index i) {
            for (int channel = 0; channel < kChannels; ++channel)
                take(i, channel, Format::load(src, i * kChannels + channel));
        });
    }
}

/// Stores `make(frame, channel)` as each sample of `count` interleaved frames.
template <class Format, int kChannels, class Make>
void writeFrames(void* dst, Index count, Make make) {
    if constexpr (IsPacked<Format>) {
        alignas(32) int32_t staged[kStagedFrames * kChannels];
        for (Index first = 0; first < count; first += kStagedFrames) {
            const Index frames = smaller(count - first, kStagedFrames);
            writeFrames<Int32, kChannels>(staged, frames,
                                          [&](Index i, int channel) { return make(first + i, channel); });
            Format::pack(staged, frames * kChannels,
                         static_cast<std::byte*>(dst) + first * kChannels * Format::kBytes);
        }
    } else {
        forEachFrame(count, [&](Index i) {
            for (int channel = 0; channel < kChannels; ++channel)
                Format::store(dst, i * kChannels + channel, make(i, channel));
        });
    }
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
