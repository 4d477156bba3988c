#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

namespace Kestrova::Quarn {

/// A place in a FIFO: the byte at `offset` begins the sample of `position`.
struct StampedCursor {
    static constexpr int32_t kUnplaced = -1;
    /// Every other position, negative ones too, is a sample's.
    static constexpr int64_t kNoPosition = std::numeric_limits<int64_t>::min();

    int32_t offset = 0;
    int64_t position = kNoPosition;

    bool operator==(const StampedCursor&) const = default;
};

/// A cursor as its owner published it, with the count of bytes that lie behind it: both are one step
/// of the owner's, so the other thread must see them as one.
struct PublishedCursor {
    StampedCursor cursor;
    int32_t behind = 0;
};

/// What a test runs between two steps of one side, to order the two sides by hand.
struct StepHook {
    void (*call)(void* context) = nullptr;
    void* context = nullptr;

    void run() const {
        if (call)
            call(context);
    }
};

/// A cursor that one thread moves and another follows, neither of them waiting.
///
/// The owner fills the entry after the current one and then makes it current, so the other thread sees
/// offset, position and count change together.
class CursorRing {
public:
    PublishedCursor view() const {
        for (;;) {
            const uint64_t seen = published.load(std::memory_order_acquire);
            const Entry& entry = entries[seen % kCursorRingSize];
            const PublishedCursor view{{entry.offset.load(std::memory_order_acquire),
                                        entry.position.load(std::memory_order_acquire)},
                                       entry.behind.load(std::memory_order_acquire)};
            // Only a thread that was held up for a whole round of the ring has to look again.
            if (published.load(std::memory_order_acquire) - seen < kCursorRingSize - 1)
                return view;
        }
    }

    StampedCursor current() const { return view().cursor; }

    void publish(StampedCursor cursor, int32_t behind = 0) {
        const uint64_t next = published.load(std::memory_order_relaxed) + 1;
        Entry& entry = entries[next % kCursorRingSize];
        entry.offset.store(cursor.offset, std::memory_order_release);
        entry.position.store(cursor.position, std::memory_order_release);
        entry.behind.store(behind, std::memory_order_release);
        published.store(next, std::memory_order_release);
        afterPublish.run();
    }

    /// Called on the owner's thread after each of its publications. Set before either thread runs; the
    /// library sets none.
    void setStepHook(StepHook hook) { afterPublish = hook; }

private:
    static constexpr uint64_t kCursorRingSize = 5;

    struct Entry {
        std::atomic<int32_t> offset = 0;
        std::atomic<int64_t> position = StampedCursor::kNoPosition;
        std::atomic<int32_t> behind = 0;
    };

    std::atomic<uint64_t> published = 0;
    std::array<Entry, kCursorRingSize> entries;
    StepHook afterPublish;
};

} // namespace Kestrova::Quarn
