// Lets a platform class hold the system's object in place, with no system header in its own.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace Kestrova::Platform {

/// Makes a `Native` in `storage`, which is aligned to 8 bytes.
template <class Native, size_t size, class... Arguments>
Native& makeNative(std::byte (&storage)[size], Arguments&&... arguments) {
    static_assert(sizeof(Native) <= size && alignof(Native) <= 8);
    return *new (storage) Native{std::forward<Arguments>(arguments)...};
}

/// The object that `makeNative` made in `storage`.
template <class Native>
Native& asNative(std::byte* storage) {
    return *std::launder(reinterpret_cast<Native*>(storage));
}

} // namespace Kestrova::Platform
