// The sets under test, and buffers that show what a kernel did to them.
#pragma once

#include "dsp/generic/builds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace Kestrova::DSP {

using Precisions = testing::Types<float, double>;

/// On both sides of each vector width and of the block that packed samples are staged in.
inline constexpr int kCounts[] = {-3, 0, 1, 2, 7, 8, 13, 16, 33, 95, 256, 257, 531};

template <class Set>
struct Named {
    const char* name;
    std::unique_ptr<Set> set;
};

/// Both builds of a generic set, as far as this processor can run them, and the SSE set if given.
template <class Set>
std::vector<Named<Set>> setsOf(Set* (*newBaseline)(), Set* (*newAvx2)(), std::unique_ptr<Set> sse = {}) {
    std::vector<Named<Set>> sets;
    sets.push_back({"baseline", std::unique_ptr<Set>(newBaseline())});
    if (canRunAvx2Build())
        sets.push_back({"AVX2", std::unique_ptr<Set>(newAvx2())});
    if (sse)
        sets.push_back({"SSE", std::move(sse)});
    return sets;
}

testing::AssertionResult sameBytes(const void* actual, const void* expected, size_t size, size_t elementSize);

template <class T>
testing::AssertionResult sameBits(T actual, std::type_identity_t<T> expected) {
    return sameBytes(&actual, &expected, sizeof(T), sizeof(T)) << ": " << actual << " for " << expected;
}

/// Starts one element off any vector's alignment, after a marker. A marker follows as well, except
/// under the address sanitizer, which sees more when the allocation ends with the buffer.
template <class T>
class Buffer {
public:
    explicit Buffer(int count) : count(std::max(count, 0)), storage(1 + this->count + kTrailing, T{0x5A}) {}
    Buffer(std::initializer_list<T> values) : Buffer(static_cast<int>(values.size())) {
        std::copy(values.begin(), values.end(), begin());
    }

    int size() const { return count; }
    T* begin() { return storage.data() + 1; }
    T* end() { return begin() + count; }
    operator T*() { return begin(); }

    /// Compares the markers too.
    friend testing::AssertionResult sameBits(const Buffer& actual, const Buffer& expected) {
        if (actual.count != expected.count)
            return testing::AssertionFailure() << "the sizes differ";
        return sameBytes(actual.storage.data(), expected.storage.data(), actual.storage.size() * sizeof(T),
                         sizeof(T))
               << ", counting the marker as 0";
    }

private:
#ifdef __SANITIZE_ADDRESS__
    static constexpr int kTrailing = 0;
#else
    static constexpr int kTrailing = 32;
#endif

    int count;
    std::vector<T> storage;
};

/// Several buffers and the array of pointers that a kernel takes them as.
template <class T>
struct Buffers : std::vector<Buffer<T>> {
    T* const* pointers() {
        array.assign(this->begin(), this->end());
        return array.data();
    }

    friend testing::AssertionResult sameBits(const Buffers& actual, const Buffers& expected) {
        for (size_t k = 0; k < actual.size(); ++k)
            if (auto result = sameBits(actual[k], expected[k]); !result)
                return result << ", in buffer " << k;
        return testing::AssertionSuccess();
    }

    std::vector<T*> array;
};

enum class Signal {
    tame,       ///< Noise within full scale.
    boundaries, ///< On and next to the steps and half steps of an integer format, most of all its ends.
    wild,       ///< Boundaries among zeros, denormals, huge values, infinities and NaNs.
    onlyNans,
};

inline constexpr Signal kSignals[] = {Signal::tame, Signal::boundaries, Signal::wild, Signal::onlyNans};

/// Makes the same test data on every run.
class Generator {
public:
    /// `fullScale` is that of the format whose boundaries are meant.
    template <class Sample>
    Buffer<Sample> samples(int count, Signal signal = Signal::wild, double fullScale = 128) {
        Buffer<Sample> buffer(count);
        for (Sample& sample : buffer)
            sample = next<Sample>(signal, fullScale);
        return buffer;
    }

    template <class Sample>
    Buffers<Sample> several(int bufferCount, int count, Signal signal = Signal::wild) {
        Buffers<Sample> buffers;
        for (int k = 0; k < bufferCount; ++k)
            buffers.push_back(samples<Sample>(count, signal));
        return buffers;
    }

    /// Rich in the bytes that the largest and the smallest integers are made of.
    Buffer<uint8_t> bytes(int count);

    /// Between -1 and 1, using every bit of a float64.
    double noise();

private:
    /// Defined for `float` and `double`.
    template <class Sample>
    Sample next(Signal signal, double fullScale);

    std::mt19937_64 random;
};

} // namespace Kestrova::DSP
