/*
 * Confines a process to one processor, then checks that a refreshed FProcessorInfo keeps its total
 * count but finds just that processor usable.
 */
#include "base/thread/processor_info.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Kestrova {

/// Binds the whole process to one processor. Each system has its own.
bool confineProcessTo(int32_t processor);

namespace {

void confineAndCount() {
    FProcessorInfo info;
    const uint32_t all = info.processorCount;
    // Starts one past the last index and walks down to the highest usable processor.
    int32_t chosen = all;
    while (chosen > 0 && !info.isProcessorUsable(chosen))
        --chosen;
    ASSERT_TRUE(confineProcessTo(chosen));

    info.refresh();
    EXPECT_EQ(info.processorCount, all);
    EXPECT_EQ(info.usableProcessorCount, 1u);
    for (int32_t index = -1; index <= 128; ++index)
        EXPECT_EQ(info.isProcessorUsable(index), index == chosen) << index;
}

TEST(ProcessorInfoDeathTest, SeesThatTheProcessIsConfinedToOneProcessor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The confinement dies with the child process, whose exit code carries failed expectations to
    // the parent.
    EXPECT_EXIT((confineAndCount(), std::exit(HasFailure())), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Kestrova
