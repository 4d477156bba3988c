#include "base/stream/buffered_streamer.h"

#include "base/thread/thread.h"

#include <algorithm>
#include <atomic>

namespace Kestrova {
namespace {

constexpr int32_t kRingBytes = 256 * 1024;
constexpr int32_t kScratchBytes = 32 * 1024;
constexpr int32_t kFlushPeriodMs = 3;
constexpr uint32_t kJoinTimeoutMs = 2000;

} // namespace

/// Flushes its owner for as long as it exists.
class StreamerIdleThread final : public Base::Thread::FThread {
public:
    StreamerIdleThread(FBufferedStreamer& owner, FPtr<IHostTimerService> timer)
        : FThread("Streamer Idle Thread", false), owner(owner), timer(std::move(timer)) {
        setPriority(kDefaultPriority);
        start();
    }

    ~StreamerIdleThread() override {
        running = false;
        join(kJoinTimeoutMs);
        kill();
    }

    uint32_t run() override {
        for (uint32_t lastTime = 0; running;) {
            uint32_t now = timer ? timer->getMilliseconds() : 0;
            if (static_cast<int32_t>(now - lastTime) < kFlushPeriodMs) {
                sleep(kFlushPeriodMs);
                now += kFlushPeriodMs;
            }
            lastTime = now;
            owner.flush();
        }
        return 0;
    }

private:
    FBufferedStreamer& owner;
    const FPtr<IHostTimerService> timer;
    std::atomic<bool> running = true; ///< The destroying thread clears it.
};

FBufferedStreamer::FBufferedStreamer(const void* location, IUnknown* context)
    : context(context), scratch(std::make_unique<std::byte[]>(kScratchBytes)) {
    openStream(location);
    ringBuffer = queryAs<IHostRingBuffer>(context);
    if (ringBuffer)
        ringBuffer->setSize(kRingBytes);
    idleThread = std::make_unique<StreamerIdleThread>(*this, queryAs<IHostTimerService>(context));
}

FBufferedStreamer::~FBufferedStreamer() {
    // Flushing first leaves the thread nothing to write, so it is never killed inside a slow stream.
    flush();
    idleThread.reset();
    if (const auto opener = queryAs<IHostStreamOpener>(context); opener && stream)
        opener->closeStream(stream);
}

void FBufferedStreamer::openStream(const void* location) {
    const auto locationObject = queryAs<IHostLocation>(context);
    if (locationObject)
        locationObject->setLocation(location, nullptr);

    const auto opener = queryAs<IHostStreamOpener>(context);
    if (opener &&
        opener->openStream(locationObject.get(), IHostStreamOpener::kStreamerMode, &stream) != kResultOk)
        stream = nullptr;
}

int32_t FBufferedStreamer::writeRaw(const void* buffer, int32_t size) {
    return ringBuffer ? ringBuffer->write(buffer, size) : 0;
}

void FBufferedStreamer::writeText(const char* text) {
    for (; text && *text; ++text)
        writeChar8(*text);
}

void FBufferedStreamer::flush() {
    if (!ringBuffer)
        return;
    const ScopedLock guard(drainLock);
    for (int32_t waiting = ringBuffer->getBytesWaiting(); waiting > 0; waiting -= kScratchBytes) {
        const int32_t size = std::min(waiting, kScratchBytes);
        ringBuffer->read(scratch.get(), size);
        if (stream)
            stream->write(scratch.get(), size, nullptr);
    }
}

/// Answers what `operation` stores through its argument; 0 when it stores nothing or there is no stream.
template <class Answer, class Operation>
Answer FBufferedStreamer::askDrainedStream(Operation operation) {
    Answer answer = 0;
    if (stream) {
        const ScopedLock guard(drainLock);
        flush();
        operation(&answer);
    }
    return answer;
}

int32_t FBufferedStreamer::readRaw(void* buffer, int32_t size) {
    if (!buffer)
        return 0;
    return askDrainedStream<int32_t>([&](int32_t* done) { stream->read(buffer, size, done); });
}

int64_t FBufferedStreamer::seek(int64_t position, int32_t mode) {
    if (mode != kSeekFromCurrent && mode != kSeekFromEnd)
        mode = kSeekFromStart;
    return askDrainedStream<int64_t>([&](int64_t* result) { stream->seek(position, mode, result); });
}

int64_t FBufferedStreamer::tell() {
    return askDrainedStream<int64_t>([&](int64_t* position) { stream->tell(position); });
}

} // namespace Kestrova
