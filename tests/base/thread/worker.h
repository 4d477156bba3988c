#pragma once

#include "base/thread/event.h"
#include "base/thread/thread.h"

#include <gtest/gtest.h>

#include <functional>

namespace Kestrova::Base::Thread {

/// Runs a function, and is joined when it goes.
class Worker final : public FThread {
public:
    explicit Worker(std::function<void()> work) : FThread("Worker", true), work(std::move(work)) {}
    ~Worker() override { EXPECT_TRUE(join(kForever)); }

    uint32_t run() override {
        work();
        return 0;
    }

private:
    std::function<void()> work;
};

/// Returns when the thread has ended.
inline void onAnotherThread(std::function<void()> work) {
    Worker worker(std::move(work));
    worker.start();
}

/// A thread that waits until this object goes.
class ParkedThread {
public:
    ParkedThread() { worker.start(); }
    ~ParkedThread() { leave.signal(); }

private:
    FEvent leave;
    Worker worker{[this] { leave.wait(FEvent::kForever); }};
};

} // namespace Kestrova::Base::Thread
