#include "base/stream/buffered_streamer.h"

#include "base/counted.h"
#include "base/thread/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Kestrova {
namespace {

using Base::Thread::FThread;
using Base::Thread::Worker;

constexpr int32_t kRingBytes = 262144;
constexpr char kLocation[] = "somewhere";

/// Holds up whoever passes while it is closed.
class Gate {
public:
    void close() { opened.reset(); }
    void open() { opened.signal(); }
    void pass() {
        ++passing;
        opened.wait(Platform::kWaitForever);
        --passing;
    }
    /// Returns once a thread is on its way through. One that came to a closed gate is held up there.
    void awaitPasser() const {
        while (passing == 0)
            FThread::sleep(1);
    }

private:
    Platform::Event opened{Platform::Event::Reset::manual, true};
    std::atomic<int> passing = 0;
};

/// A stream in memory. It has no lock, and fails the test when two threads write at once.
struct Stream final : IByteStream {
    Result queryInterface(const Uid*, void**) override { return kNoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    Result read(void* buffer, int32_t size, int32_t* done) override {
        *done = static_cast<int32_t>(bytes.copy(static_cast<char*>(buffer), size, position));
        position += *done;
        return kResultOk;
    }

    Result write(const void* buffer, int32_t size, int32_t*) override {
        EXPECT_EQ(++writers, 1);
        EXPECT_LE(size, 32768);
        onWrite();
        bytes.replace(position, size, static_cast<const char*>(buffer), size);
        position += size;
        --writers;
        return kResultOk;
    }

    Result seek(int64_t offset, int32_t mode, int64_t* newPosition) override {
        const std::vector<int64_t> origins = {0, position, std::ssize(bytes)};
        *newPosition = position = origins.at(mode) + offset;
        return kResultOk;
    }

    Result tell(int64_t* current) override {
        *current = position;
        return kResultOk;
    }

    std::string bytes;
    int64_t position = 0;
    std::atomic<int> writers = 0;
    std::function<void()> onWrite = [] {};
};

/// A context that is all four services itself.
struct Host : FObject, IHostLocation, IHostStreamOpener, IHostRingBuffer, IHostTimerService {
    QUARN_INTERFACES(FObject, IHostLocation, IHostStreamOpener, IHostRingBuffer, IHostTimerService);

    void setLocation(const void* newLocation, const void*) override { location = newLocation; }

    Result openStream(IHostLocation* where, int32_t mode, IByteStream** opened) override {
        EXPECT_EQ(where, this);
        EXPECT_EQ(location, kLocation);
        EXPECT_EQ(mode, 2);
        *opened = &stream;
        return openResult;
    }

    void closeStream(IByteStream* closed) override {
        EXPECT_EQ(closed, &stream);
        closedWith.push_back(stream.bytes);
        streamClosed = true;
        onClose();
    }

    void setSize(int32_t bytes) override { ringSize = bytes; }

    int32_t getBytesWaiting() override {
        EXPECT_FALSE(streamClosed) << "drained after the stream was closed";
        const std::lock_guard guard(ringMutex);
        return static_cast<int32_t>(ring.size());
    }

    int32_t write(const void* buffer, int32_t size) override {
        const std::lock_guard guard(ringMutex);
        size = std::min(size, ringSize - static_cast<int32_t>(ring.size()));
        ring.append(static_cast<const char*>(buffer), size);
        return size;
    }

    void read(void* buffer, int32_t size) override {
        const std::lock_guard guard(ringMutex);
        EXPECT_EQ(ring.copy(static_cast<char*>(buffer), size), static_cast<size_t>(size));
        ring.erase(0, size);
    }

    void addListener(ITimerListener*) override {}
    void removeListener(ITimerListener*) override {}

    uint32_t getMilliseconds() override {
        idleThread.pass();
        return ++clock;
    }

    const void* location = nullptr;
    Result openResult = kResultOk;
    Stream stream;
    std::vector<std::string> closedWith;
    std::atomic<bool> streamClosed = false;
    std::function<void()> onClose = [] {};

    std::mutex ringMutex;
    std::string ring;
    int32_t ringSize = 0;

    Gate idleThread;                ///< The idle thread reads the clock before each flush.
    uint32_t clock = INT32_MAX - 4; ///< Soon passes the point where a signed time wraps.
};

class BufferedStreamer : public testing::Test {
protected:
    ~BufferedStreamer() override {
        host.idleThread.open();
        streamer.reset();
        EXPECT_EQ(referencesTo(context), 1u);
    }

    void open() { streamer = makeOwned<FBufferedStreamer>(kLocation, context); }

    Host host;
    FObject* const context = &host;
    FPtr<FBufferedStreamer> streamer;
};

std::string pattern(size_t size) {
    std::string bytes;
    for (int number = 0; bytes.size() < size; ++number)
        bytes += std::to_string(number);
    return bytes.substr(0, size);
}

TEST_F(BufferedStreamer, AnswersZeroWithoutTheServices) {
    for (IUnknown* const bare : std::initializer_list<IUnknown*>{nullptr, &host.stream}) {
        streamer = makeOwned<FBufferedStreamer>(kLocation, bare);
        char byte = 'x';
        EXPECT_EQ(streamer->writeRaw(&byte, 1), 0);
        EXPECT_EQ(streamer->readRaw(&byte, 1), 0);
        EXPECT_EQ(streamer->seek(5, kSeekFromStart), 0);
        EXPECT_EQ(streamer->tell(), 0);
    }
}

TEST_F(BufferedStreamer, DropsWhatIsWrittenAfterAFailedOpen) {
    host.openResult = kResultFalse;
    open();
    EXPECT_EQ(streamer->writeRaw("abc", 3), 3);
    streamer->flush();
    EXPECT_EQ(host.getBytesWaiting(), 0);
    streamer.reset();
    EXPECT_EQ(host.stream.bytes, "");
    EXPECT_TRUE(host.closedWith.empty());
}

TEST_F(BufferedStreamer, DrainsTheRingBeforeItSeeksTellsOrReads) {
    host.idleThread.close();
    open();
    streamer->writeText("abcdef");
    streamer->writeText(nullptr);
    EXPECT_EQ(host.stream.bytes, "");
    EXPECT_EQ(streamer->tell(), 6);

    streamer->writeText("gh");
    EXPECT_EQ(streamer->seek(1, 5), 1) << "an unknown mode";
    streamer->writeInt16('B' | 'C' << 8);
    char byte = 0;
    EXPECT_EQ(streamer->readRaw(nullptr, 1), 0);
    EXPECT_EQ(streamer->readRaw(&byte, 1), 1);
    EXPECT_EQ(byte, 'd');

    EXPECT_EQ(streamer->seek(1, kSeekFromCurrent), 5);
    EXPECT_EQ(streamer->seek(-1, kSeekFromEnd), 7);
    EXPECT_EQ(host.stream.bytes, "aBCdefgh");
}

TEST_F(BufferedStreamer, WritesWhatIsLeftBeforeItClosesTheStream) {
    host.idleThread.close();
    host.stream.onWrite = [&] { host.idleThread.open(); };
    open();
    const std::string bytes = pattern(100'000);
    EXPECT_EQ(streamer->writeRaw(bytes.data(), 100'000), 100'000);
    streamer.reset();
    EXPECT_TRUE(host.closedWith == std::vector{bytes});
}

TEST_F(BufferedStreamer, NeverBlocksAWriterWhileTheStreamIsStuck) {
    Gate stream;
    FEvent stuck;
    stream.close();
    host.stream.onWrite = [&] {
        stuck.signal();
        stream.pass();
    };
    open();
    streamer->writeText("x");
    stuck.wait(FEvent::kForever);

    const std::string bytes = pattern(kRingBytes + 1);
    EXPECT_EQ(streamer->writeRaw(bytes.data(), kRingBytes + 1), kRingBytes);

    // The destructor's flush must wait for the idle thread's.
    Worker destroyer([&] { streamer.reset(); });
    destroyer.start();
    EXPECT_FALSE(destroyer.join(20));
    stream.open();
    destroyer.join(FThread::kForever);
    EXPECT_TRUE(host.closedWith == std::vector{"x" + bytes.substr(0, kRingBytes)});
}

TEST_F(BufferedStreamer, LeavesWhatItsThreadUsesUntilTheThreadHasEnded) {
    // The thread waits for the clock of the host in an event of the library, where only Windows can end it.
    // Once let go, it closes the stream. A host may wait there in a way that could end a thread: it must not
    // end this one, which has been given up on, inside what it closes.
    host.onClose = [] { FThread::sleep(1); };
    host.idleThread.close();
    open();
    host.idleThread.awaitPasser();
    streamer->writeText("abc");
    streamer.reset();

    host.idleThread.open();
    while (referencesTo(context) > 1)
        FThread::sleep(1);
    EXPECT_TRUE(host.closedWith == std::vector<std::string>{"abc"});
}

TEST_F(BufferedStreamer, KeepsTheOrderWhileSeveralThreadsDrain) {
    open();
    std::atomic<bool> writing = true;
    Worker teller([&] {
        for (int64_t previous = 0; writing; FThread::sleep(0)) {
            const int64_t position = streamer->tell();
            EXPECT_LE(std::exchange(previous, position), position);
        }
    });
    teller.start();

    const std::string bytes = pattern(8 * kRingBytes);
    for (std::string_view rest = bytes; !rest.empty(); FThread::sleep(0))
        rest.remove_prefix(streamer->writeRaw(rest.data(), std::min<int32_t>(rest.size(), 5000)));
    writing = false;
    teller.join(FThread::kForever);
    streamer.reset();
    EXPECT_TRUE(host.closedWith == std::vector{bytes});
}

} // namespace
} // namespace Kestrova
