#pragma once

#include "base/object.h"
#include "base/ptr.h"
#include "base/stream/byte_streamer.h"

#include <quarn/host.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kestrova {

class StreamerIdleThread;
struct StreamerDrain;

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
    /// `location` means something to the host alone. `context` may be null; it is not counted, and its
    /// services must outlive the streamer's thread (see the destructor).
    FBufferedStreamer(const void* location, IUnknown* context);
    /// Waits until the stream has taken all that was written, and closes it.
    ///
    /// The thread gets 2 s to end, and is then ended by force. Should that fail too, as it does on Linux
    /// for a thread that waits in a call of the host, the thread is left to end by itself: until it does,
    /// it keeps the stream open and the host's services counted, and it closes and releases them then.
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
    template <class Answer, class Operation>
    Answer askDrainedStream(Operation operation);

    /// Shared with the thread, which may outlive the streamer.
    const std::shared_ptr<StreamerDrain> drain;
    std::unique_ptr<StreamerIdleThread> idleThread;
};

} // namespace Kestrova
