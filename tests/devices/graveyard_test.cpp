/*
 * Drops the last reference to a counted object under each mix of two conditions, a control lock
 * held by another thread and a release on a marked audio thread, and looks whether the object died
 * at once. It may do so only when neither condition holds. Otherwise it has to outlive the release
 * until `Graveyard::clear` runs.
 */
#include "devices/graveyard.h"

#include "drivers/control_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace Kestrova::Quarn {
namespace {

class Mortal final : public AudioSafeObject {
public:
    explicit Mortal(std::atomic<int>& living) : living(living) { ++living; }
    ~Mortal() override { --living; }

private:
    // Refers to a counter of the test, which can still be read when the object is gone.
    std::atomic<int>& living;
};

/// Runs `work` on a thread of its own while another holds the control lock, or nobody does.
void withControlLockHeld(bool held, const std::function<void()>& work) {
    // Not `std::latch`, which can miss a wake-up with MinGW.
    std::atomic<bool> locked = false;
    std::atomic<bool> done = false;
    std::thread holder;
    if (held) {
        holder = std::thread([&] {
            const ControlScope control;
            locked = true;
            while (!done)
                std::this_thread::yield();
        });
        // The work must not start before the lock is taken, or the case would run with a free
        // lock.
        while (!locked)
            std::this_thread::yield();
    }
    // The join comes before `done` is set, so the lock stays held for the whole of the work.
    std::thread(work).join();
    done = true;
    if (holder.joinable())
        holder.join();
}

TEST(Graveyard, TakesALastReleaseThatMustNotDestroyAndClearDestroysIt) {
    const struct {
        const char* thread;
        bool lockHeldElsewhere;
        bool onAudioThread;
        bool destroyedAtOnce;
    } cases[] = {
        {"a host thread", false, false, true},
        {"a host thread, while another holds the lock", true, false, false},
        {"the processing thread", false, true, false},
        {"the processing thread, while another holds the lock", true, true, false},
    };
    for (const auto& [thread, lockHeldElsewhere, onAudioThread, destroyedAtOnce] : cases) {
        SCOPED_TRACE(thread);
        std::atomic<int> living = 0;
        auto* const mortal = new Mortal(living);
        // A new object already counts one reference, so this makes two, and the releases below
        // return 1 and 0.
        mortal->addRef();
        withControlLockHeld(lockHeldElsewhere, [&, onAudio = onAudioThread] {
            std::optional<AudioThreadMark> mark;
            if (onAudio)
                mark.emplace(AudioThread::processing);
            EXPECT_EQ(mortal->release(), 1u);
            EXPECT_EQ(mortal->release(), 0u);
        });
        EXPECT_EQ(living, destroyedAtOnce ? 0 : 1);
        Graveyard::clear();
        EXPECT_EQ(living, 0);
    }
}

} // namespace
} // namespace Kestrova::Quarn
