#pragma once

#include "base/array.h"
#include "base/object.h"
#include "base/ptr.h"
#include "base/thread/lock.h"

#include <quarn/port.h>

#include <atomic>
#include <memory>

namespace Kestrova::Quarn {

class PortFilter final : public FObject {
public:
    QUARN_CLASS_NAME("PortFilter", FObject);

    PortFilter(IPortFilterCallback* callback, uint16_t order) : callback(callback), order(order) {}

    IPortFilterCallback* const callback; ///< The client's; not counted, and possibly null.
    const uint16_t order;
};

/// The filters of one port, which the host may change while blocks run.
///
/// A change swaps in a new list and then waits for the pass that may still be on the old one. The
/// processing thread waits for nobody.
class PortFilters {
public:
    explicit PortFilters(PortDirection direction) : direction(direction) {}

    /// Any thread. False for an order that is taken. A filter's own call is refused, for it would wait
    /// for itself.
    bool add(IPortFilterCallback* callback, uint16_t order);
    /// Likewise. Removes the first filter with that callback; false when there is none.
    bool remove(IPortFilterCallback* callback);

    bool isEmpty() const { return current.load(std::memory_order_relaxed) == nullptr; }

    /// Processing thread. The filters run under `hostFloatControl`, the state that the host's code keeps
    /// there between its calls, and leave the default behind.
    void run(int64_t blockPosition, void* samples, int32_t frames, const PortSampleFormat& format,
             uint32_t& hostFloatControl);

private:
    using List = FArray<FPtr<PortFilter>>;

    template <class Edit>
    bool change(Edit edit);

    const PortDirection direction;

    FLock changeLock;
    std::unique_ptr<const List> list; ///< Null for none. Behind `changeLock`.
    std::atomic<const List*> current = nullptr;
    /// Counts up before and after each pass of the processing thread, so it is odd during one.
    std::atomic<uint32_t> passEdges = 0;
};

} // namespace Kestrova::Quarn
