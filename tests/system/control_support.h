// Shorthand for the tests of control and lifetime.
#pragma once

#include "system/rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Kestrova::Quarn {

using Standin::Call;
using Messages = std::vector<Standin::Message>;
using Support = Standin::LoopbackSettings::Support;

inline Standin::Message withIndex(const char* id) {
    return {id, {{"deviceIndex", int64_t{0}}}};
}

inline Standin::Message removalOf(const Standin::Ref<IDevice>& device) {
    const Standin::Ref<IUnknown> identity = Standin::query<IUnknown>(device.get());
    return {"deviceWasRemoved", {{"devicePointer", static_cast<void*>(identity.get())}}, true};
}

/// From now on just these calls of the driver fail.
inline void fail(Rig& rig, const std::set<Call>& calls) {
    rig.driver->misbehave([&](auto& faults) { faults.failing = calls; });
}

/// The driver asks for a reset, which the next tick carries out.
inline void requestReset(Rig& rig) {
    EXPECT_EQ(rig.driver->send(OksaMessage::resetRequest), 1);
}

/// Does `action` once, at the beginning of the driver's next `call`.
inline void onNext(Rig& rig, Call call, const std::function<void()>& action) {
    const auto done = std::make_shared<std::atomic<bool>>(false);
    rig.driver->misbehave([&](auto& faults) {
        faults.onCall = [=](Call made) {
            if (made == call && !done->exchange(true))
                action();
        };
    });
}

/// Whether what the client plays on output `channel` comes back on the input, for a whole block.
inline bool loopsBack(Rig& rig, int32_t channel = 0) {
    constexpr float kLevel = 0.25f;
    std::atomic<bool> heard = false;
    rig.onProcess = [&](const ClientBlock& block) {
        heard = std::ranges::count(block.samples(rig.input(channel)), kLevel) == block.frames;
        std::ranges::fill(block.samples(rig.output(channel)), kLevel);
    };
    rig.steps(12);
    rig.onProcess = nullptr;
    return heard;
}

struct TextResult final : Standin::Uncounted<IStringResult> {
    void setText(const char* value) override { text = value; }

    std::string text;
};

/// A rig, and short names for its two ends.
class ControlTest : public testing::Test {
protected:
    /// A running device, with the messages of its start out of the way.
    void run() {
        rig.openAndStart();
        rig.takeMessages();
    }

    int64_t calls(Call call) const { return driver.records().count(call); }

    Messages afterTick() {
        rig.tick();
        return rig.takeMessages();
    }

    Rig rig;
    IDeviceManager& manager = *rig.manager;
    Standin::LoopbackControl& driver = *rig.driver;
};

} // namespace Kestrova::Quarn
