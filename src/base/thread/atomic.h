// Sequentially consistent operations on plain variables. While threads share such a variable, every
// access to it must be one of these.
#pragma once

#include <atomic>
#include <cstdint>

namespace Kestrova {

/// Answers the new value.
inline int32_t atomicAdd(int32_t& value, int32_t delta) {
    return std::atomic_ref(value) += delta;
}

/// Answers the previous value.
inline int32_t atomicFetchAdd(int32_t* value, int32_t delta) {
    return std::atomic_ref(*value).fetch_add(delta);
}

/// Answers the previous value.
inline int32_t atomicFetchIncrement(int32_t* value) {
    return atomicFetchAdd(value, 1);
}

/// Stores `desired` if `target` holds `expected`, and answers whether it did.
inline bool atomicCompareExchange32(int32_t* target, int32_t expected, int32_t desired) {
    return std::atomic_ref(*target).compare_exchange_strong(expected, desired);
}

/// Stores `desired` if `target` holds `expected`, and answers whether it did.
inline bool atomicCompareExchangePointer(void** target, void* expected, void* desired) {
    return std::atomic_ref(*target).compare_exchange_strong(expected, desired);
}

} // namespace Kestrova
