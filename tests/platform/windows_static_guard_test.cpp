// The guard of function-local statics that the library links in place of the runtime's, and that this
// program is linked with too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Each thread arrives, and then asks for the variable, whose making waits until all have arrived: the
// others meet the guard while it is being made.
TEST(StaticGuard, MakesAVariableOnceForThreadsThatMeetThere) {
    constexpr int kThreads = 8;
    static std::atomic<int> arrived = 0;
    static std::atomic<int> made = 0;
    struct Slow {
        Slow() {
            while (arrived < kThreads)
                std::this_thread::yield();
            ++made;
        }
        int value = 7;
    };
    const auto use = [] {
        static const Slow slow;
        return slow.value;
    };

    std::vector<int> seen(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
        threads.emplace_back([&seen, &use, index] {
            ++arrived;
            seen[index] = use();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(seen, std::vector<int>(kThreads, 7));
}

TEST(StaticGuard, LetsTheNextCallerMakeAVariableWhoseMakingThrew) {
    static int attempts = 0;
    const auto use = [] {
        static const int value = ++attempts == 1 ? throw attempts : 7;
        return value;
    };
    EXPECT_THROW(use(), int);
    EXPECT_EQ(use(), 7);
    EXPECT_EQ(use(), 7);
    EXPECT_EQ(attempts, 2);
}

} // namespace
