#include "base/stream/buffered_streamer.h"

#include "base/thread/lock.h"
#include "base/thread/thread.h"
#include "platform/thread.h"

#include <algorithm>
#include <atomic>

namespace Kestrova {
namespace {

constexpr int32_t kRingBytes = 256 * 1024;
constexpr int32_t kScratchBytes = 32 * 1024;
constexpr int32_t kFlushPeriodMs = 3;
constexpr uint32_t kJoinTimeoutMs = 2000;

} // namespace

/// What the streamer and its thread share. The last of the two to let go of it closes the stream.
struct StreamerDrain {
    StreamerDrain(const void* location, IUnknown* context);
    ~StreamerDrain();
    StreamerDrain(const StreamerDrain&) = delete;
    StreamerDrain& operator=(const StreamerDrain&) = delete;

    void flush();

    FPtr<IHostStreamOpener> opener;
    IByteStream* stream = nullptr; ///< The opener's; null when it could not be opened.
    FPtr<IHostRingBuffer> ringBuffer;

    FLock lock; ///< Guards the reading end of the ring, `scratch` and every call of `stream`.
    const std::unique_ptr<std::byte[]> scratch = std::make_unique<std::byte[]>(kScratchBytes);
};

StreamerDrain::StreamerDrain(const void* location, IUnknown* context)
    : opener(queryAs<IHostStreamOpener>(context)), ringBuffer(queryAs<IHostRingBuffer>(context)) {
    const auto locationObject = queryAs<IHostLocation>(context);
    if (locationObject)
        locationObject->setLocation(location, nullptr);
    if (opener &&
        opener->openStream(locationObject.get(), IHostStreamOpener::kStreamerMode, &stream) != kResultOk)
        stream = nullptr;
    if (ringBuffer)
        ringBuffer->setSize(kRingBytes);
}

StreamerDrain::~StreamerDrain() {
    if (opener && stream)
        opener->closeStream(stream);
}

void StreamerDrain::flush() {
    if (!ringBuffer)
        return;
    const ScopedLock guard(lock);
    for (int32_t waiting = ringBuffer->getBytesWaiting(); waiting > 0; waiting -= kScratchBytes) {
        const int32_t size = std::min(waiting, kScratchBytes);
        ringBuffer->read(scratch.get(), size);
        if (stream)
            stream->write(scratch.get(), size, nullptr);
    }
}

/// Flushes the drain for as long as its streamer exists.
class StreamerIdleThread final : public Base::Thread::FThread {
public:
    StreamerIdleThread(std::shared_ptr<StreamerDrain> drain, FPtr<IHostTimerService> timer)
        : FThread("Streamer Idle Thread", false), drain(std::move(drain)), timer(std::move(timer)) {
        setPriority(kDefaultPriority);
        start();
    }

    /// Deletes the thread once it has ended, or has it delete itself when it does.
    static void end(std::unique_ptr<StreamerIdleThread> thread) {
        thread->running = false;
        if (thread->join(kJoinTimeoutMs) || thread->kill())
            return;
        // Whichever of the two comes second deletes the object.
        if (thread->fate.exchange(Fate::abandoned) == Fate::running)
            static_cast<void>(thread.release()); // Now the thread's to delete.
        else
            thread->join(kForever); // It has left `run`, and has nothing more to wait for.
    }

    uint32_t run() override {
        // A guard, for ending the thread at a cancellation point unwinds the stack.
        const auto finish = [](StreamerIdleThread* self) {
            if (self->fate.exchange(Fate::finished) != Fate::abandoned)
                return;
            // The host may wait where Linux would carry out the pending end that `kill` asked for, and
            // ending the thread within this destructor would end the process.
            Platform::refuseTermination();
            delete self;
        };
        const std::unique_ptr<StreamerIdleThread, decltype(finish)> finishing(this, finish);

        for (uint32_t lastTime = 0; running;) {
            uint32_t now = timer ? timer->getMilliseconds() : 0;
            if (static_cast<int32_t>(now - lastTime) < kFlushPeriodMs) {
                sleep(kFlushPeriodMs);
                now += kFlushPeriodMs;
            }
            lastTime = now;
            drain->flush();
        }
        return 0;
    }

private:
    enum class Fate { running, finished, abandoned };

    const std::shared_ptr<StreamerDrain> drain;
    const FPtr<IHostTimerService> timer;
    std::atomic<bool> running = true; ///< The destroying thread clears it.
    std::atomic<Fate> fate = Fate::running;
};

FBufferedStreamer::FBufferedStreamer(const void* location, IUnknown* context)
    : drain(std::make_shared<StreamerDrain>(location, context)),
      idleThread(std::make_unique<StreamerIdleThread>(drain, queryAs<IHostTimerService>(context))) {}

FBufferedStreamer::~FBufferedStreamer() {
    // Flushing first leaves the thread nothing to write, so it is never ended inside a slow stream.
    flush();
    StreamerIdleThread::end(std::move(idleThread));
}

int32_t FBufferedStreamer::writeRaw(const void* buffer, int32_t size) {
    return drain->ringBuffer ? drain->ringBuffer->write(buffer, size) : 0;
}

void FBufferedStreamer::writeText(const char* text) {
    for (; text && *text; ++text)
        writeChar8(*text);
}

void FBufferedStreamer::flush() {
    drain->flush();
}

/// Answers what `operation` stores through its argument; 0 when it stores nothing or there is no stream.
template <class Answer, class Operation>
Answer FBufferedStreamer::askDrainedStream(Operation operation) {
    Answer answer = 0;
    if (IByteStream* const stream = drain->stream) {
        const ScopedLock guard(drain->lock);
        flush();
        operation(stream, &answer);
    }
    return answer;
}

int32_t FBufferedStreamer::readRaw(void* buffer, int32_t size) {
    if (!buffer)
        return 0;
    return askDrainedStream<int32_t>(
        [&](IByteStream* stream, int32_t* done) { stream->read(buffer, size, done); });
}

int64_t FBufferedStreamer::seek(int64_t position, int32_t mode) {
    if (mode != kSeekFromCurrent && mode != kSeekFromEnd)
        mode = kSeekFromStart;
    return askDrainedStream<int64_t>(
        [&](IByteStream* stream, int64_t* result) { stream->seek(position, mode, result); });
}

int64_t FBufferedStreamer::tell() {
    return askDrainedStream<int64_t>([](IByteStream* stream, int64_t* position) { stream->tell(position); });
}

} // namespace Kestrova
