// The buffered streamer between a host's ring and stream: whatever the ring took in reaches the stream in
// order and in pieces of at most 32 KB, and a read, seek or tell finds it there already. The ring's room,
// the writes and the calls in between come from the input.
#include "fuzz_support.h"

#include "base/stream/buffered_streamer.h"

#include <quarn/host.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace Kestrova::Fuzz {
namespace {

/// Every service of a host that a streamer asks for, in one object that is not counted.
class Host final : public IHostLocation,
                   public IHostStreamOpener,
                   public IHostRingBuffer,
                   public IByteStream {
public:
    Host(int32_t room, bool opens) : room(room), opens(opens) {}

    Result queryInterface(const Uid* id, void** obj) override {
        *obj = nullptr;
        if (*id == IHostLocation::iid)
            *obj = static_cast<IHostLocation*>(this);
        else if (*id == IHostStreamOpener::iid)
            *obj = static_cast<IHostStreamOpener*>(this);
        else if (*id == IHostRingBuffer::iid)
            *obj = static_cast<IHostRingBuffer*>(this);
        else if (*id == IUnknown::iid)
            *obj = static_cast<IHostLocation*>(this);
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    void setLocation(const void*, const void*) override {}
    Result openStream(IHostLocation*, int32_t mode, IByteStream** stream) override {
        QUARN_FUZZ_CHECK(mode == kStreamerMode);
        *stream = opens ? this : nullptr;
        return opens ? kResultOk : kFailure;
    }
    void closeStream(IByteStream* stream) override {
        QUARN_FUZZ_CHECK(stream == this && !closed);
        closed = true;
    }

    // The ring, which may be smaller than the streamer asks for.
    void setSize(int32_t bytes) override { QUARN_FUZZ_CHECK(bytes == 256 * 1024); }
    int32_t getBytesWaiting() override {
        const std::scoped_lock guard(lock);
        return static_cast<int32_t>(ring.size());
    }
    int32_t write(const void* buffer, int32_t size) override {
        const std::scoped_lock guard(lock);
        const auto taken = std::clamp(room - static_cast<int32_t>(ring.size()), 0, std::max(size, 0));
        ring.insert(ring.end(), static_cast<const uint8_t*>(buffer),
                    static_cast<const uint8_t*>(buffer) + taken);
        return taken;
    }
    void read(void* buffer, int32_t size) override {
        const std::scoped_lock guard(lock);
        QUARN_FUZZ_CHECK(size > 0 && size <= static_cast<int32_t>(ring.size()));
        std::copy_n(ring.begin(), size, static_cast<uint8_t*>(buffer));
        ring.erase(ring.begin(), ring.begin() + size);
    }

    // The stream, which the ring's bytes reach.
    Result read(void* buffer, int32_t size, int32_t* done) override {
        QUARN_FUZZ_CHECK(!closed);
        const auto count = static_cast<int32_t>(
            std::min<size_t>(std::max(size, 0), stream.size() - std::min(at, stream.size())));
        std::copy_n(stream.begin() + static_cast<ptrdiff_t>(std::min(at, stream.size())), count,
                    static_cast<uint8_t*>(buffer));
        at += count;
        *done = count;
        return kResultOk;
    }
    Result write(const void* buffer, int32_t size, int32_t* done) override {
        QUARN_FUZZ_CHECK(!closed && size > 0 && size <= 32 * 1024);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        if (stream.size() < at + size)
            stream.resize(at + size);
        std::copy_n(bytes, size, stream.begin() + static_cast<ptrdiff_t>(at));
        at += size;
        arrived.insert(arrived.end(), bytes, bytes + size);
        if (done)
            *done = size;
        return kResultOk;
    }
    Result seek(int64_t position, int32_t mode, int64_t* newPosition) override {
        QUARN_FUZZ_CHECK(mode >= kSeekFromStart && mode <= kSeekFromEnd);
        const int64_t base = mode == kSeekFromCurrent ? static_cast<int64_t>(at)
                             : mode == kSeekFromEnd   ? static_cast<int64_t>(stream.size())
                                                      : 0;
        if (position >= -base && position <= (1 << 20) - base)
            at = static_cast<size_t>(base + position);
        *newPosition = static_cast<int64_t>(at);
        return kResultOk;
    }
    Result tell(int64_t* position) override {
        *position = static_cast<int64_t>(at);
        return kResultOk;
    }

    std::mutex lock;
    std::deque<uint8_t> ring;
    const int32_t room;
    const bool opens;
    bool closed = false;
    std::vector<uint8_t> stream; ///< What is stored, at the positions that the writes had.
    size_t at = 0;
    std::vector<uint8_t> arrived; ///< Every byte that the stream got, in order; only the idle thread and
                                  ///< a draining caller write here, one at a time.
};

} // namespace
} // namespace Kestrova::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova;
    using namespace Kestrova::Fuzz;
    Input input(data, size);
    Host host(input.ConsumeIntegralInRange(0, 70000), input.ConsumeIntegralInRange(0, 7) != 0);
    std::vector<uint8_t> accepted;
    {
        FBufferedStreamer streamer(nullptr, static_cast<IHostLocation*>(&host));
        for (int steps = 0; steps < 32 && input.remaining_bytes() > 0; ++steps) {
            switch (input.ConsumeIntegralInRange(0, 4)) {
            case 0: {
                const auto count = input.ConsumeIntegralInRange<size_t>(0, 40000);
                std::vector<uint8_t> bytes(count, static_cast<uint8_t>(accepted.size()));
                for (size_t index = 0; index < count; ++index)
                    bytes[index] = static_cast<uint8_t>(accepted.size() + index * 7);
                const int32_t taken = streamer.writeRaw(bytes.data(), static_cast<int32_t>(count));
                QUARN_FUZZ_CHECK(taken >= 0 && static_cast<size_t>(taken) <= count);
                accepted.insert(accepted.end(), bytes.begin(), bytes.begin() + taken);
                break;
            }
            case 1: {
                // Whatever was written is in the stream before the position is told.
                const int64_t position = streamer.tell();
                if (host.opens) {
                    QUARN_FUZZ_CHECK(host.arrived == accepted);
                    QUARN_FUZZ_CHECK(position == static_cast<int64_t>(host.at));
                } else {
                    QUARN_FUZZ_CHECK(position == 0);
                }
                break;
            }
            case 2: {
                const auto mode = input.ConsumeIntegralInRange<int32_t>(-1, 5);
                const auto position = input.ConsumeIntegralInRange<int64_t>(-70000, 70000);
                const int64_t result = streamer.seek(position, mode);
                QUARN_FUZZ_CHECK(result == (host.opens ? static_cast<int64_t>(host.at) : 0));
                break;
            }
            case 3: {
                // Never a null buffer, which is refused before the drain.
                std::vector<uint8_t> bytes(input.ConsumeIntegralInRange<size_t>(0, 100));
                bytes.reserve(1);
                const int32_t done = streamer.readRaw(bytes.data(), static_cast<int32_t>(bytes.size()));
                if (!host.opens) {
                    QUARN_FUZZ_CHECK(done == 0);
                    break;
                }
                // The bytes from the position as it was after the drain, which a read leaves alone.
                QUARN_FUZZ_CHECK(host.arrived == accepted);
                QUARN_FUZZ_CHECK(done >= 0 && static_cast<size_t>(done) <= bytes.size());
                if (done > 0)
                    QUARN_FUZZ_CHECK(
                        std::equal(bytes.begin(), bytes.begin() + done,
                                   host.stream.begin() + static_cast<ptrdiff_t>(host.at - done)));
                break;
            }
            default:
                streamer.flush();
                if (host.opens)
                    QUARN_FUZZ_CHECK(host.arrived == accepted);
                break;
            }
        }
    }
    QUARN_FUZZ_CHECK(host.ring.empty());
    QUARN_FUZZ_CHECK(host.closed == host.opens);
    QUARN_FUZZ_CHECK(host.arrived == (host.opens ? accepted : std::vector<uint8_t>()));
    return 0;
}
