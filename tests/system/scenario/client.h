#pragma once

#include "standins/object.h"
#include "system/scenario/waiting.h"

#include <quarn/device_manager.h>

namespace Kestrova::Quarn::Scenario {

/// The client's code on the audio threads. It copies input n to output n, and can be made to stall.
class Client final : public Standin::Uncounted<IProcessCallback> {
public:
    /// Where a block can be held up. In an input's filter it still has the library's token.
    enum class Place { nowhere, inputFilter, callback, outputFilter };

    /// A filter that changes no sample. Free it as soon as it is removed: a sanitizer sees a late call.
    class Filter final : public Standin::Uncounted<IPortFilterCallback> {
    public:
        Filter(Client& client, PortDirection direction)
            : client(client),
              place(direction == PortDirection::input ? Place::inputFilter : Place::outputFilter) {}
        void process(int64_t, void*, int32_t, const PortSampleFormat*) override { client.pass(place); }

    private:
        Client& client;
        const Place place;
    };

    class TimeListener final : public Standin::Uncounted<ITimePositionListener> {
        void onTimePosition(int64_t, bool, int64_t, int64_t, int32_t) override {}
    };

    explicit Client(IDeviceManager& manager) : manager(manager) {}

    void process(int64_t systemTimeNs, int64_t blockPosition, IProcessingList* devices) override;

    /// The next block to come by waits there for `stallAt(nowhere)`, but only for a moment, since a
    /// driver in direct mode is itself waiting for the block.
    void stallAt(Place place) { stallPlace = place; }
    bool isStalled() const { return stalled; }

    /// At each start of the driver.
    void forgetBlocks() { list = nullptr; }
    bool hasSeenBlock() const { return list != nullptr; }
    /// Only inside a buffer switch, and after `hasSeenBlock`.
    bool isBlockInFlight() const;

    TimeListener timeListener;

private:
    void pass(Place place);

    IDeviceManager& manager;
    Hint<Place> stallPlace = Place::nowhere;
    Hint<bool> stalled;
    /// Not counted, so that we keep nothing alive for the library. It lasts while the driver runs.
    Hint<IProcessingList*> list;
};

} // namespace Kestrova::Quarn::Scenario
