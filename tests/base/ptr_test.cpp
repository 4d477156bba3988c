#include "base/ptr.h"

#include "base/counted.h"

#include <gtest/gtest.h>

namespace Kestrova {
namespace {

TEST(Ptr, HoldsExactlyOneReference) {
    const FPtr<Counted> object = makeOwned<Counted>();
    EXPECT_EQ(referencesTo(object), 1u);

    FPtr<Counted> borrowed = object.get();
    FPtr<Counted> copy = borrowed;
    EXPECT_EQ(referencesTo(object), 3u);

    FPtr<FObject> base = std::move(copy);
    borrowed = object;
    EXPECT_EQ(referencesTo(object), 3u);
    EXPECT_EQ(base, object.get());

    base = owned(borrowed.detach());
    EXPECT_FALSE(borrowed);
    EXPECT_EQ(referencesTo(object), 2u);

    base = nullptr;
    EXPECT_EQ(referencesTo(object), 1u);
}

TEST(Ptr, AssignmentKeepsAnObjectThatOnlyTheOldOneHeld) {
    const std::function<void(FPtr<Counted>&)> stepsToChild[] = {
        [](FPtr<Counted>& head) { head = head->child; },
        [](FPtr<Counted>& head) { head = head->child.get(); },
        [](FPtr<Counted>& head) { head = std::move(head->child); },
    };
    for (const auto& stepToChild : stepsToChild) {
        int destroyed = 0;
        FPtr<Counted> head = makeOwned<Counted>();
        head->child = makeOwned<Counted>();
        head->onDestruction = head->child->onDestruction = [&] { ++destroyed; };

        stepToChild(head);
        ASSERT_EQ(destroyed, 1);
        EXPECT_EQ(referencesTo(head), 1u);
    }
}

TEST(Ptr, IsAlreadyNullWhileItsObjectIsDestroyed) {
    FPtr<Counted> object = makeOwned<Counted>();
    bool wasNull = false;
    object->onDestruction = [&] { wasNull = !object; };
    object.reset();
    EXPECT_TRUE(wasNull);
}

} // namespace
} // namespace Kestrova
