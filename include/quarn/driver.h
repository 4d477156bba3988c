// What the library asks of an audio driver, and what the driver may ask in return.
//
// A module driver is a class of a plug-in module below the folder "OKSA3" of the common program-files
// folder, created with `IOksaDriver::iid`. A classic driver is a COM in-process server listed below
// the local-machine key "SOFTWARE\OKSA", created with its own class id as the interface id.
#pragma once

#include <quarn/unknown.h>

#include <cstddef>
#include <cstdint>

namespace Kestrova::Quarn {

/// The categories under which a module's factory offers drivers.
inline constexpr char kOksaDriverCategory[] = "OKSA Driver";
inline constexpr char kOksaNonMixableDriverCategory[] = "OKSA Driver (Non-mixable macOS)";

/// What `IOksaDriver::init` answers when the driver is ready.
inline constexpr int32_t kOksaReady = 1;
/// What `IOksaDriver::command` answers for success.
inline constexpr int32_t kOksaCommandDone = 0x3F4847A0;
/// What the other operations of `IOksaDriver` answer for success. A failure is not retried.
inline constexpr int32_t kOksaOk = 0;

/// The room that the library offers for texts, in bytes, and for clock sources, in records.
inline constexpr int32_t kOksaDriverNameSize = 64;
inline constexpr int32_t kOksaErrorMessageSize = 124;
inline constexpr int32_t kOksaMaxClockSources = 32;

/// A 64-bit count as two words.
struct OksaInt64 {
    uint32_t high;
    uint32_t low;

    static constexpr OksaInt64 from(int64_t value) {
        return {static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value)};
    }
    constexpr int64_t value() const { return static_cast<int64_t>(uint64_t{high} << 32 | low); }
};
static_assert(sizeof(OksaInt64) == 8 && offsetof(OksaInt64, low) == 4);

/// The sample format of a channel. `intNIn32` is an N-bit integer in the low bits of 32. A driver may
/// report any other code; such a channel is not converted.
enum class OksaSampleType : int32_t {
    int16BigEndian = 0,
    int24BigEndian = 1, ///< Packed in three bytes.
    int32BigEndian = 2,
    float32BigEndian = 3,
    int16In32BigEndian = 8,
    int18In32BigEndian = 9,
    int20In32BigEndian = 10,
    int24In32BigEndian = 11,
    int16 = 16,
    int24 = 17, ///< Packed in three bytes.
    int32 = 18,
    float32 = 19,
    int16In32 = 24,
    int18In32 = 25,
    int20In32 = 26,
    int24In32 = 27,
};

/// One channel. The caller sets the first two fields and the driver the rest.
struct OksaChannelInfo {
    int32_t channel;  ///< From 0, in each direction.
    int32_t isInput;  ///< 1 or 0.
    int32_t isActive; ///< Not read by the library.
    int32_t group;
    OksaSampleType type;
    char name[32];
};
static_assert(sizeof(OksaChannelInfo) == 52);
static_assert(offsetof(OksaChannelInfo, isInput) == 4 && offsetof(OksaChannelInfo, isActive) == 8 &&
              offsetof(OksaChannelInfo, group) == 12 && offsetof(OksaChannelInfo, type) == 16 &&
              offsetof(OksaChannelInfo, name) == 20);

/// The double buffer of one channel. The caller names the channel and the driver sets the halves.
struct OksaBufferInfo {
    int32_t isInput; ///< 1 or 0.
    int32_t channel;
    void* buffers[2]; ///< The driver's memory, valid until `disposeBuffers`.
};
static_assert(sizeof(OksaBufferInfo) == 24);
static_assert(offsetof(OksaBufferInfo, channel) == 4 && offsetof(OksaBufferInfo, buffers) == 8);

struct OksaClockSource {
    int32_t index; ///< What `setClockSource` takes.
    int32_t reservedA;
    int32_t reservedB;
    int32_t isCurrent; ///< Not 0 for the source in use.
    char name[32];
};
static_assert(sizeof(OksaClockSource) == 48);
static_assert(offsetof(OksaClockSource, isCurrent) == 12 && offsetof(OksaClockSource, name) == 16);

/// Where an outside time code stands at a buffer switch.
struct OksaTimeCode {
    static constexpr uint32_t kValid = 1 << 0;
    static constexpr uint32_t kRunning = 1 << 1;

    uint8_t reserved[8];
    OksaInt64 samples;
    uint32_t flags;
};
static_assert(sizeof(OksaTimeCode) == 20);
static_assert(offsetof(OksaTimeCode, samples) == 8 && offsetof(OksaTimeCode, flags) == 16);

/// The time of a buffer switch. A driver's own record may go on behind these fields.
struct OksaTimeInfo {
    uint8_t reservedA[24];
    OksaInt64 systemTime; ///< In nanoseconds.
    OksaInt64 samplePosition;
    uint8_t reservedB[24];
    OksaTimeCode timeCode;
};
static_assert(sizeof(OksaTimeInfo) == 84);
static_assert(offsetof(OksaTimeInfo, systemTime) == 24 && offsetof(OksaTimeInfo, samplePosition) == 32 &&
              offsetof(OksaTimeInfo, timeCode) == 64);

/// What a driver says through `OksaCallbacks::message`. The library answers 1 to these, unless noted,
/// and 0 to any other. Requests are only noted, and carried out later on the host's timer thread.
enum class OksaMessage : int32_t {
    isSupported = 1,      ///< Answers 1 when `value` is one of 2, 3, 5, 6, 7 and 8, else 0.
    hostRevision = 2,     ///< Answers `kOksaHostRevision`.
    resetRequest = 3,     ///< Close me and open me again.
    resyncRequest = 5,    ///< My position is no longer what it was.
    latenciesChanged = 6, ///< Ask for my latencies again.
    probeA = 7,           ///< Has no effect.
    probeB = 8,           ///< Has no effect.
    overload = 15,        ///< A buffer came too late.
};
inline constexpr int32_t kOksaHostRevision = 2;

/// The library's functions for one open driver, which calls them on a thread of its own.
struct OksaCallbacks {
    /// Hands over the half `bufferIndex`, 0 or 1; the library asks `getSamplePosition` for its time.
    /// When `directProcess` is not 0 the outputs are filled before the call returns.
    void (*bufferSwitch)(int32_t bufferIndex, int32_t directProcess);
    void (*sampleRateChanged)(double rate);
    /// The library reads neither `message` nor `opt`.
    int32_t (*message)(OksaMessage selector, int32_t value, void* message, double* opt);
    /// As `bufferSwitch`, with the time in `info`, which is borrowed for the call. Answers `info`, or
    /// null when the library has closed the driver.
    OksaTimeInfo* (*bufferSwitchWithTime)(OksaTimeInfo* info, int32_t bufferIndex, int32_t directProcess);
};
static_assert(sizeof(OksaCallbacks) == 32);
static_assert(offsetof(OksaCallbacks, sampleRateChanged) == 8 && offsetof(OksaCallbacks, message) == 16 &&
              offsetof(OksaCallbacks, bufferSwitchWithTime) == 24);

/// The selectors of `IOksaDriver::command`. The parameter is null unless noted.
enum class OksaCommand : int32_t {
    enableTimeCode = 1, ///< Also the probe for a driver that refuses `probeTimeCode`.
    disableTimeCode = 2,
    setInputMonitor = 3, ///< `OksaInputMonitor`. Also the probe for one that refuses `probeInputMonitor`.
    probeInputMonitor = 9,
    probeTimeCode = 11,
    probeOverloadReport = 0x24042012,      ///< Does the driver send `OksaMessage::overload` itself?
    getInternalBufferSamples = 0x25042012, ///< `OksaInternalBuffers`, which the driver fills.
};

/// How many samples a driver buffers on its own.
struct OksaInternalBuffers {
    uint32_t input;
    uint32_t output;
};
static_assert(sizeof(OksaInternalBuffers) == 8 && offsetof(OksaInternalBuffers, output) == 4);

/// One route of the driver's own, direct monitoring.
struct OksaInputMonitor {
    static constexpr int32_t kUnityGain = 0x20000000;
    static constexpr int32_t kFullPan = 0x7FFFFFFF;

    int32_t input;
    int32_t output;
    int32_t gain;  ///< The gain times `kUnityGain`, rounded up; it saturates at 4.0.
    int32_t state; ///< 1 on, 0 off.
    int32_t pan;   ///< The pan times `kFullPan`, rounded up.
};
static_assert(sizeof(OksaInputMonitor) == 20);
static_assert(offsetof(OksaInputMonitor, output) == 4 && offsetof(OksaInputMonitor, gain) == 8 &&
              offsetof(OksaInputMonitor, state) == 12 && offsetof(OksaInputMonitor, pan) == 16);

/// A driver of either kind.
///
/// The library calls it on the host's threads and on the host's timer thread, and where noted on an
/// audio thread too, as it does any query that the client makes there. `init` comes first,
/// `createBuffers` before `start`, `stop` before `disposeBuffers`, `disposeBuffers` before another
/// `createBuffers`, and `release` last; `start` and `stop` alternate. Pointers are borrowed for the call
/// unless noted.
class IOksaDriver : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xA2629B80, 0x58A84494, 0xA8130775, 0xA15F4931);

    /// Answers `kOksaReady`, or anything else to refuse. The handle is the host's.
    virtual int32_t init(void* systemHandle) = 0;
    /// Writes into `kOksaDriverNameSize` zeroed bytes.
    virtual void getDriverName(char* name) = 0;
    virtual void reserved5() {}
    /// Writes why `init` refused into `kOksaErrorMessageSize` zeroed bytes.
    virtual void getErrorMessage(char* text) = 0;
    /// Begins the buffer switches.
    virtual int32_t start() = 0;
    /// Ends them: once it returns, none is running and none follows.
    virtual int32_t stop() = 0;
    virtual int32_t getChannels(int32_t* inputs, int32_t* outputs) = 0;
    /// In samples. Also called on the audio threads.
    virtual int32_t getLatencies(int32_t* input, int32_t* output) = 0;
    /// In samples. The library uses `preferred` alone.
    virtual int32_t getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                  int32_t* granularity) = 0;
    /// Answers `kOksaOk` when the rate is possible.
    virtual int32_t supportsSampleRate(double rate) = 0;
    /// Also called on the audio threads.
    virtual int32_t getSampleRate(double* rate) = 0;
    virtual int32_t setSampleRate(double rate) = 0;
    /// `*count` is the room in `sources` on entry, and the number of records on return.
    virtual int32_t getClockSources(OksaClockSource* sources, int32_t* count) = 0;
    /// `index` is an `OksaClockSource::index`.
    virtual int32_t setClockSource(int32_t index) = 0;
    /// The position and the time in nanoseconds of the latest buffer switch. Called from inside
    /// `OksaCallbacks::bufferSwitch`; when it fails, that buffer is not processed.
    virtual int32_t getSamplePosition(OksaInt64* samplePosition, OksaInt64* systemTime) = 0;
    virtual int32_t getChannelInfo(OksaChannelInfo* info) = 0;
    /// Gives each of the `count` channels two halves of `bufferSize` samples. The driver may keep
    /// `callbacks`, and call them, until `disposeBuffers`.
    virtual int32_t createBuffers(OksaBufferInfo* infos, int32_t count, int32_t bufferSize,
                                  const OksaCallbacks* callbacks) = 0;
    /// Once it returns, no callback is running and none follows. The library ignores the result.
    virtual int32_t disposeBuffers() = 0;
    /// Shows the driver's own settings window.
    virtual int32_t controlPanel() = 0;
    /// Answers `kOksaCommandDone`, or anything else for refused or unknown.
    virtual int32_t command(OksaCommand selector, void* parameter) = 0;
    /// Says that the output half is filled. Probed once after `init`; a driver that answers `kOksaOk`
    /// then gets it from inside each buffer switch.
    virtual int32_t outputReady() = 0;

protected:
    ~IOksaDriver() = default;
};

} // namespace Kestrova::Quarn
