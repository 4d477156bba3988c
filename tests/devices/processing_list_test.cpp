/*
 * Follows a reference-counted list to its end, with the references on its entry as the sign that
 * it still exists. A waiter frees the list if the other holders let go in time; if they don't, the
 * last of their releases frees it.
 */
#include "devices/manager/processing_list.h"

#include "standins/object.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kestrova::Quarn {
namespace {

class ProcessingListTest : public testing::Test {
protected:
    using Entry = Standin::Object<IUnknown>;

    ProcessingListTest() { list->add(entry.get()); }

    // The fixture keeps one reference and the list another, so a count of 1 means that the list
    // has gone.
    bool isListAlive() const { return entry->references() > 1; }

    const Standin::Ref<Entry> entry{new Entry};
    ProcessingList* const list = new ProcessingList;
};

TEST_F(ProcessingListTest, CountsItsEntriesAndPassesOverWhatIsNoDevice) {
    list->add(entry.get());
    list->remove(entry.get());
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(entry->references(), 2u);
    EXPECT_EQ(list->at(0), entry.get());
    EXPECT_FALSE(list->at(-1) || list->at(1));
    // The callback says false to any device, so a true result shows that the entry was passed
    // over.
    EXPECT_TRUE(allDevices(*list, [](Device&) { return false; }));

    EXPECT_TRUE(list->waitForRelease(0));
    EXPECT_FALSE(isListAlive());
}

TEST_F(ProcessingListTest, GoesWithItsLastHolderWhenTheWaitRunsOut) {
    list->addRef();
    list->release(); // An earlier block's signal must not end the wait.
    list->addRef();
    EXPECT_FALSE(list->waitForRelease(1));
    ASSERT_TRUE(isListAlive());
    list->release();
    EXPECT_FALSE(isListAlive());
}

TEST_F(ProcessingListTest, IsFreedByTheWaiterOnceAnotherThreadLetsGo) {
    list->addRef();
    const std::jthread holder([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        list->release();
    });
    EXPECT_TRUE(list->waitForRelease(60'000));
    EXPECT_FALSE(isListAlive());
}

} // namespace
} // namespace Kestrova::Quarn
