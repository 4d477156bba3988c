/*
 * Checks that a thread-local slot keeps one counted reference for each thread and gives it up when
 * the thread ends, the slot is cleared or all slots are released. Reference counts serve as
 * evidence throughout.
 */
#include "base/thread/thread_local_slot.h"

#include "base/counted.h"
#include "base/thread/worker.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kestrova::Base::Thread {
namespace {

TEST(FThreadLocalSlot, HoldsAnObjectForEachThreadUntilThatThreadEnds) {
    const auto slot = FThreadLocalSlot::create();
    const auto mine = makeOwned<Counted>(), theirs = makeOwned<Counted>();
    EXPECT_TRUE(slot->set(mine.get()));

    onAnotherThread([&] {
        EXPECT_EQ(slot->get(), nullptr);
        slot->set(theirs.get());
        EXPECT_EQ(referencesTo(theirs), 2u);
    });
    EXPECT_EQ(referencesTo(theirs), 1u);
    EXPECT_EQ(slot->get(), mine.get());

    slot->set(nullptr);
    EXPECT_EQ(referencesTo(mine), 1u);
}

TEST(FThreadLocalSlot, KeepsTheObjectThatItIsGivenAgain) {
    const auto slot = FThreadLocalSlot::create();
    slot->set(makeOwned<Counted>().get());
    // The slot holds the sole reference, so letting go of the old object before taking the new one
    // would destroy it.
    slot->set(slot->get());
    EXPECT_EQ(referencesTo(slot->get()), 1u);
    slot->set(nullptr);
}

TEST(FThreadLocalSlot, IsEmptyAfterTheReleaseWhateverTheDestructorsDo) {
    const auto first = FThreadLocalSlot::create();
    auto second = FThreadLocalSlot::create();
    const auto latecomer = makeOwned<Counted>();
    auto object = makeOwned<Counted>();
    // While the slots are being released, this destructor fills one and deletes the other. One
    // pass over a fixed list would not do: the release has to cope with a vanished slot and empty
    // a refilled one.
    object->onDestruction = [&] {
        first->set(latecomer.get());
        second.reset();
    };
    second->set(object.get());
    object.reset();

    FThreadLocalSlot::releaseThreadObjects();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first->get(), nullptr);
    EXPECT_EQ(referencesTo(latecomer), 1u);
}

TEST(FThreadLocalSlot, FailsWhileTheSystemHasNoIndexLeft) {
    std::vector<std::unique_ptr<FThreadLocalSlot>> slots;
    // Takes indices until create answers null, so that init must fail until one slot is given
    // back.
    while (auto slot = FThreadLocalSlot::create())
        slots.push_back(std::move(slot));

    const auto object = makeOwned<Counted>();
    FThreadLocalSlot late;
    EXPECT_FALSE(late.init());
    EXPECT_FALSE(late.set(object.get()));
    EXPECT_EQ(referencesTo(object), 1u);

    slots.erase(slots.begin());
    EXPECT_TRUE(late.init());
}

} // namespace
} // namespace Kestrova::Base::Thread
