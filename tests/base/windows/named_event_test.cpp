#include "base/thread/event.h"

#include <gtest/gtest.h>

namespace Kestrova {
namespace {

TEST(NamedEvent, IsSharedByName) {
    FEvent one("QuarnTestEvent"), other("QuarnTestEvent");
    one.signal();
    EXPECT_TRUE(other.wait(0));
}

TEST(NamedEvent, OneThatTheSystemRefusedIsNeverTakenForSignalled) {
    FEvent event("No\\Such\\Folder");
    EXPECT_FALSE(event.signal());
    EXPECT_FALSE(event.wait(FEvent::kForever));
}

} // namespace
} // namespace Kestrova
