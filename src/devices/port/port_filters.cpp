/*
 * Keeps a port's filters sorted by order and runs them over each block's samples. `add` and
 * `remove` edit a copy of the list under a lock, while `run` takes no lock and reads only
 * `current` and `passEdges`. The old list is freed once no pass can still be using it.
 */
#include "devices/port/port_filters.h"

#include "base/thread/float_control.h"

#include "drivers/control_lock.h"
#include "platform/clock.h"

namespace Kestrova::Quarn {
namespace {

// With 6 between passes, the count is 7 during the next and 8 after it. Wrapping from the highest
// value, which is odd, to 0 keeps the parity right.
bool isInPass(uint32_t edges) {
    return edges % 2 == 1;
}

} // namespace

/// Lets `edit` work on a copy of the list, and puts the copy in its place when `edit` answers true.
template <class Edit>
bool PortFilters::change(Edit edit) {
    // Tested before the lock is taken: another thread may hold it while waiting for this very pass
    // to end.
    if (isInPass(passEdges) && isOnAudioThread())
        return false;

    const ScopedLock guard(changeLock);
    auto edited = list ? std::make_unique<List>(*list) : std::make_unique<List>();
    if (!edit(*edited))
        return false;
    // An empty list is stored as null, which is what `isEmpty` tests to spare the block a pass.
    if (edited->isEmpty())
        edited.reset();

    // Stored before `passEdges` is read, while `run` counts up before it loads `current`: either
    // the pass sees the new list or this thread sees the odd count. If it reads 7, it waits only
    // until the count is no longer 7, so later passes cannot hold it up.
    current = edited.get();
    // A pass that begins from here on sees the new list.
    if (const uint32_t edges = passEdges; isInPass(edges))
        while (passEdges == edges)
            Platform::sleepMilliseconds(1);
    list = std::move(edited);
    return true;
}

bool PortFilters::add(IPortFilterCallback* callback, uint16_t order) {
    return change([&](List& filters) {
        // Inputs run in ascending order and outputs in descending. An input with 10 and 30 that
        // gets 20 counts one earlier filter, so the new one goes in at index 1.
        int32_t place = 0;
        for (const auto& filter : filters) {
            if (filter->order == order)
                return false;
            const bool runsEarlier =
                direction == PortDirection::input ? filter->order < order : filter->order > order;
            place += runsEarlier;
        }
        return filters.insertAt(place, makeOwned<PortFilter>(callback, order));
    });
}

bool PortFilters::remove(IPortFilterCallback* callback) {
    return change([&](List& filters) {
        for (int32_t index = 0; index < filters.count(); ++index)
            if (filters.at(index)->callback == callback)
                return filters.removeAt(index);
        return false;
    });
}

void PortFilters::run(int64_t blockPosition, void* samples, int32_t frames, const PortSampleFormat& format,
                      uint32_t& hostFloatControl) {
    ++passEdges;
    if (const List* const filters = current) {
        const HostFloatControl hostState(hostFloatControl);
        for (const auto& filter : *filters)
            if (filter->callback)
                filter->callback->process(blockPosition, samples, frames, &format);
    }
    // Must follow the last use of the list, for a waiting `change` frees it after this.
    ++passEdges;
}

} // namespace Kestrova::Quarn
