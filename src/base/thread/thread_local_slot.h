#pragma once

#include <quarn/unknown.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace Kestrova::Base::Thread {

/// Holds one counted object for each thread. Once it is initialised, any thread may use it.
///
/// An `FThread` releases its objects when it ends. Any other thread must call `releaseThreadObjects`
/// itself, and what threads still hold when a slot is destroyed is never released.
class FThreadLocalSlot {
public:
    /// An initialised slot, or null when the system has no thread-local index left.
    static std::unique_ptr<FThreadLocalSlot> create();

    /// Holds nothing, and takes nothing, until `init` has succeeded.
    FThreadLocalSlot();
    ~FThreadLocalSlot();
    FThreadLocalSlot(const FThreadLocalSlot&) = delete;
    FThreadLocalSlot& operator=(const FThreadLocalSlot&) = delete;

    /// False when the system has no thread-local index left.
    bool init();

    /// The calling thread's object, borrowed, or null.
    IUnknown* get() const;
    /// Holds `object`, which may be null, for the calling thread in place of the one held so far.
    /// False, with nothing changed, when it cannot be stored.
    bool set(IUnknown* object);

    /// Empties every slot for the calling thread, also of what the objects store there as they go.
    static void releaseThreadObjects();

private:
    std::optional<uint32_t> index;
};

} // namespace Kestrova::Base::Thread
