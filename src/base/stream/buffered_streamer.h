#pragma once

#include "base/object.h"
#include "base/ptr.h"
#include "base/stream/byte_streamer.h"
#include "base/thread/lock.h"

#include <quarn/host.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kestrova {

class StreamerIdleThread;

/// A little-endian streamer whose writes never block. They go into a ring buffer of the host, from which a
/// thread of the streamer's own moves them to a stream of the host about every 3 ms.
///
/// One thread at a time may write. Every other operation may wait for the stream, and may be called by any
/// thread: it first drains the ring, so bytes land where they were written.
///
/// The services of the host are all optional. An operation that lacks its service answers 0, and what is
/// written without a stream is dropped.
class FBufferedStreamer final : public FObject, public FByteStreamer {
public:
    /// `location` means something to the host alone. `context` may be null; it is not counted, and must
    /// outlive the streamer.
    FBufferedStreamer(const void* location, IUnknown* context);
    /// Waits until the stream has taken all that was written, and closes it.
    ~FBufferedStreamer() override;

    /// Answers less than `size` when the ring is full.
    int32_t writeRaw(const void* buffer, int32_t size) override;
    /// Writes the bytes of `text`, which may be null, without its terminator.
    void writeText(const char* text);

    /// Moves what waits in the ring to the stream.
    void flush();

    int32_t readRaw(void* buffer, int32_t size) override;
    /// An unknown `mode` counts from the start.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override;

private:
    void openStream(const void* location);
    template <class Answer, class Operation>
    Answer askDrainedStream(Operation operation);

    IUnknown* const context;
    IByteStream* stream = nullptr; ///< The opener's; null when it could not be opened.
    FPtr<IHostRingBuffer> ringBuffer;

    FLock drainLock; ///< Guards the reading end of the ring, `scratch` and every call of `stream`.
    const std::unique_ptr<std::byte[]> scratch;
    std::unique_ptr<StreamerIdleThread> idleThread;
};

} // namespace Kestrova
