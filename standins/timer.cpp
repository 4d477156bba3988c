#include "standins/timer.h"

#include <algorithm>

namespace Standin {

using Kestrova::ITimerListener;

void Timer::start(std::chrono::milliseconds period) {
    stop();
    thread = std::thread([this, period] { run(period); });
}

void Timer::stop() {
    if (!thread.joinable())
        return;
    std::unique_lock lock(mutex);
    stopping = true;
    changed.notify_all();
    lock.unlock();
    thread.join();
    lock.lock();
    stopping = false;
}

void Timer::run(std::chrono::milliseconds period) {
    const auto sleepOrStop = [&] {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, period, [this] { return stopping; });
    };
    auto counted = std::chrono::steady_clock::now();
    while (sleepOrStop()) {
        const auto passed = floor<std::chrono::milliseconds>(std::chrono::steady_clock::now() - counted);
        counted += passed;
        advance(static_cast<uint32_t>(passed.count()));
        tickOnce();
    }
}

void Timer::tick(int times) {
    for (int i = 0; i < times; ++i)
        tickOnce();
}

void Timer::tickOnce() {
    std::unique_lock lock(mutex);
    if (tickingThread == std::this_thread::get_id())
        return;
    changed.wait(lock, [this] { return tickingThread == std::thread::id(); });
    tickingThread = std::this_thread::get_id();

    // Any listener may change the list, so the way through it is kept as a serial, not as a position.
    const uint64_t end = nextSerial;
    for (uint64_t serial = 0;;) {
        const auto next = std::ranges::lower_bound(entries, serial, {}, &Entry::serial);
        if (next == entries.end() || next->serial >= end)
            break;
        serial = next->serial + 1;
        ITimerListener* const listener = calledListener = next->listener;
        lock.unlock();
        listener->onTimer();
        lock.lock();
        calledListener = nullptr;
        changed.notify_all();
    }

    tickingThread = {};
    changed.notify_all();
}

void Timer::add(ITimerListener* listener) {
    const std::lock_guard lock(mutex);
    entries.push_back({listener, nextSerial++});
}

void Timer::remove(ITimerListener* listener) {
    std::unique_lock lock(mutex);
    if (const auto found = std::ranges::find(entries, listener, &Entry::listener); found != entries.end())
        entries.erase(found);
    if (listener && tickingThread != std::this_thread::get_id())
        changed.wait(lock, [&] { return calledListener != listener; });
}

int Timer::listenerCount() const {
    const std::lock_guard lock(mutex);
    return static_cast<int>(entries.size());
}

} // namespace Standin
