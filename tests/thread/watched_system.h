// The real system, seen through a pane: a test can have a call refused, and can tell what was asked.
#pragma once

#include "thread/affinity.h"
#include "thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Kestrova::Thread {

enum class Call {
    none,
    create,
    resume,
    setPriority,
    getPriority,
    registerTask,
    setTaskPriority,
    setAffinity
};

/// The error code of a refused call.
inline constexpr int32_t kRefused = 5;

/// How a child process says that it got where it should; no crash or abort ends with this code.
inline constexpr int kExpectedExit = 77;

/// What happened on any thread, in order.
class Journal {
public:
    void note(const std::string& event) {
        const std::lock_guard guard(mutex);
        text += (text.empty() ? "" : ", ") + event;
    }
    void note(const std::string& event, int64_t value) { note(event + ' ' + std::to_string(value)); }

    /// Notes every state that `worker` enters, with the last result.
    void follow(auto& worker) {
        uint32_t state = 0;
        for (const char* name : {"idle", "triggered", "running", "finished"})
            worker.addStateCallback(ThreadState{state++}, [this, name](int64_t last) { note(name, last); });
    }

    /// The events since the last call.
    std::string take() {
        const std::lock_guard guard(mutex);
        return std::exchange(text, {});
    }

private:
    std::mutex mutex;
    std::string text;
};

/// Fails a test that leaves a handle open, or closes one whose thread has not ended.
class WatchedSystem : public testing::Test {
public:
    WatchedSystem();
    ~WatchedSystem() override;

    std::atomic<Call> refused = Call::none;
    std::optional<int32_t> reportedPriority;
    std::optional<ProcessAffinity> reportedProcessAffinity;

    /// Also receives the calls to MMCSS.
    Journal journal;
    std::atomic<int> openHandles = 0;
};

/// How often any thread has used `new`.
int64_t allocationCount();

inline GroupAffinity currentAffinity() {
    GroupAffinity affinity;
    EXPECT_EQ(getThreadGroupAffinity(Platform::currentThread(), affinity), 0);
    return affinity;
}

/// The standard type of what `action` throws, and its text or the start of it.
std::string thrownBy(const std::function<void()>& action);
std::string describe(const std::exception& exception);

} // namespace Kestrova::Thread
