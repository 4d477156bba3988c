#include "thread/process_thread_run_loop.h"

namespace Kestrova::Thread {

std::unique_ptr<IThreadLoop> createThreadLoop(IThreadLoop::LoopConfig config) {
    return ProcessThreadRunLoop::create(std::move(config));
}

std::unique_ptr<IThreadLoop> createThreadLoop(Priority priority, IThreadLoop::LoopConfig config) {
    config.initializer.preRun = injectPriorityPolicy(priority, std::move(config.initializer.preRun));
    return createThreadLoop(std::move(config));
}

// The owner's side

std::unique_ptr<ProcessThreadRunLoop> ProcessThreadRunLoop::create(LoopConfig config) {
    std::unique_ptr<ProcessThreadRunLoop> owner(new ProcessThreadRunLoop);
    ProcessThreadRunLoop* self = owner.get();

    // Without a step the callback stays empty, and the thread's creation refuses it.
    Callback body;
    if (config.step)
        body = [self, config]() mutable { return self->run(config); };
    self->thread = ProcessThread::create({config.name, std::move(body), config.err, config.initializer});
    self->addStateCallback(ThreadState::running, [self](int64_t) { self->onRunning(); });
    return owner;
}

void ProcessThreadRunLoop::addStateCallback(ThreadState state, StateCallback callback) {
    thread->addStateCallback(state, std::move(callback));
}

bool ProcessThreadRunLoop::waitForState(ThreadState state, uint32_t timeoutMs) {
    return thread->waitForState(state, timeoutMs);
}

bool ProcessThreadRunLoop::start() {
    const ScopedCount turn(startTurn);
    if (!canStart())
        return false;
    thread->waitForRunToken();

    // The last step of the previous run may have ended the loop for good.
    const ScopedCount guard(mutex);
    if (!canStart() || !thread->trigger())
        return false;
    started.wait(Semaphore::kForever);
    return true;
}

bool ProcessThreadRunLoop::stop() {
    if (!canStop())
        return false;
    const ScopedCount guard(mutex);
    if (!canStop())
        return false;

    // After an exception the worker has finished the run by itself, or is about to.
    if (inRun) {
        // `start` returns while the callbacks of `running` may still be at work.
        thread->waitForState(ThreadState::running, kNoTimeLimit);
        thread->setState(ThreadState::finished);
    }
    stopped = true;
    return true;
}

// The worker's side

/// `start` holds the mutex meanwhile.
void ProcessThreadRunLoop::onRunning() {
    stopped = false;
    inRun = true;
    started.post();
}

int64_t ProcessThreadRunLoop::run(LoopConfig& config) {
    // However the loop ends, the worker must not go on to change the state while `stop` does.
    struct Leave {
        ProcessThreadRunLoop& self;
        ~Leave() {
            const ScopedCount guard(self.mutex);
            self.inRun = false;
        }
    } const leave{*this};

    const int64_t beginStatus = config.begin(config.context);
    const int64_t result = beginStatus != 0 ? beginStatus : repeat(config.step);
    if (result != 0) {
        const ScopedCount guard(mutex);
        stopped = true;
    }
    config.end(config.context, beginStatus);
    return result;
}

/// Answers what the last step answered.
int64_t ProcessThreadRunLoop::repeat(const Callback& step) {
    do {
        if (const int64_t status = step())
            return lastStepStatus = status;
    } while (!stopped);
    return 0;
}

} // namespace Kestrova::Thread
