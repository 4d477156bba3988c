// The optional interfaces of a driver, which the library asks for with `queryInterface`.
//
// All are called on the host's threads and on its timer thread. A query also comes on an audio thread
// when the client makes it there. Every pointer is borrowed for the call. An operation answers `kOksaOk`
// for success, and a question `kOksaYes` for yes; any other answer is a failure, or no.
#pragma once

#include <quarn/driver.h>
#include <quarn/unknown.h>

#include <cstddef>
#include <cstdint>

namespace Kestrova::Quarn {

inline constexpr int32_t kOksaYes = 1;

// Monitoring

/// For a driver without `IOksaDriverExtension`, the library asks the host's component loader for a
/// component of this category that has the driver's name.
inline constexpr char kOksaExtensionCategory[] = "OKSA3";

struct OksaGainRange {
    uint32_t reserved;
    float minimum;
    float maximum;
};
static_assert(sizeof(OksaGainRange) == 12);
static_assert(offsetof(OksaGainRange, minimum) == 4 && offsetof(OksaGainRange, maximum) == 8);

/// An input channel that is heard on an output channel.
struct OksaMonitorRoute {
    int32_t input;
    int32_t output;
    float gain;
};
static_assert(sizeof(OksaMonitorRoute) == 12);
static_assert(offsetof(OksaMonitorRoute, output) == 4 && offsetof(OksaMonitorRoute, gain) == 8);

struct OksaRouteList {
    uint32_t resultHigh; ///< 0 on entry. The extension may leave a 64-bit result for the client here.
    uint32_t resultLow;
    uint32_t count;
    const OksaMonitorRoute* routes;
};
static_assert(sizeof(OksaRouteList) == 24);
static_assert(offsetof(OksaRouteList, resultLow) == 4 && offsetof(OksaRouteList, count) == 8 &&
              offsetof(OksaRouteList, routes) == 16);

/// Monitoring in the device. The library prefers it to `OksaCommand::setInputMonitor`, and gives its
/// reference back through the host's component loader, wherever the extension came from.
class IOksaDriverExtension : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0x011E6FFD, 0x26BE4AF8, 0xB712579B, 0x8747BA9C);

    /// The extension is not used until this succeeds; it is tried again at each start.
    virtual int32_t getGainRange(OksaGainRange* range) = 0;
    virtual int32_t setMonitoring(bool on) = 0;
    virtual int32_t isMonitoring() = 0;
    virtual int32_t activate() = 0;
    virtual int32_t deactivate() = 0;
    virtual int32_t isChannelMonitorEnabled(bool isInput, int32_t channel) = 0;
    virtual int32_t setChannelMonitorEnabled(bool isInput, int32_t channel, bool enable) = 0;
    virtual int32_t canChannelMonitor(bool isInput, int32_t channel) = 0;
    virtual int32_t canMonitorRoute(int32_t input, int32_t output) = 0;
    /// `result` is the client's record, which the library passes on unread.
    virtual int32_t queryMonitorRoute(int32_t input, int32_t output, void* result) = 0;
    virtual int32_t setMonitorRoutes(OksaRouteList* list) = 0;

protected:
    ~IOksaDriverExtension() = default;
};

// Channel details

/// The room that the library offers for a group's name, in UTF-16 units.
inline constexpr int32_t kOksaGroupNameSize = 128;
/// The timing mode of a driver whose time stamps are only roughly one buffer apart.
inline constexpr uint32_t kOksaRelaxedTiming = 1;

/// The caller zeroes it and sets `info.channel` and `info.isInput`.
struct OksaChannelDetails {
    OksaChannelInfo info;
    char name8[128];        ///< When empty, the library makes it from the channel's name.
    int32_t groupIndex;     ///< For `getGroupName`.
    int32_t validBits;      ///< The significant bits of a sample; 0 for all.
    uint32_t detailValue;   ///< Kept for the client.
    char16_t wideName[128]; ///< Takes the place of `info.name` unless it is empty.
};
static_assert(sizeof(OksaChannelDetails) == 448);
static_assert(offsetof(OksaChannelDetails, name8) == 52 && offsetof(OksaChannelDetails, groupIndex) == 180 &&
              offsetof(OksaChannelDetails, validBits) == 184 &&
              offsetof(OksaChannelDetails, detailValue) == 188 &&
              offsetof(OksaChannelDetails, wideName) == 192);

/// More about the channels than `IOksaDriver::getChannelInfo` can tell.
class IOksaChannelDetails : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xD7CD279F, 0xC5DA4BF5, 0xB99C5660, 0x84E8B28A);

    virtual int32_t getGroupCount(int32_t* count) = 0;
    /// Writes into `kOksaGroupNameSize` units.
    virtual int32_t getGroupName(int32_t group, char16_t* name) = 0;
    /// Answers 0 or 1, which is passed on to the client; a larger value is a failure.
    virtual uint32_t getStatusFlag() = 0;
    /// Answers `kOksaYes` when the option is set. What the options are is the driver's business.
    virtual int32_t getOptionFlag(int32_t option) = 0;
    /// When it fails, the library falls back on `IOksaDriver::getChannelInfo`.
    virtual int32_t getChannelDetails(int32_t channel, bool isInput, OksaChannelDetails* details) = 0;
    virtual void reserved8() {}
    /// Stores `kOksaRelaxedTiming`, or anything else for exact time stamps.
    virtual int32_t getTimingMode(uint32_t* mode) = 0;

protected:
    ~IOksaChannelDetails() = default;
};

// Ratio

/// A factor without a dimension, whose neutral value is 1.0.
class IOksaRatioControl : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xC73F370E, 0x41224BB4, 0x98352518, 0x2B51357B);

    virtual int32_t isRatioSupported(double ratio) = 0;
    virtual int32_t setRatio(double ratio) = 0;
    virtual int32_t getRatio(double* ratio) = 0;

protected:
    ~IOksaRatioControl() = default;
};

// Handles

/// A hold on the hardware that outlives its driver object, so that it bridges a reset. It has no id.
class IOksaDriverHandle : public IUnknown {
public:
    /// Called before the library releases the handle. `noReplacement` says that no other follows.
    virtual void detach(bool noReplacement) = 0;

protected:
    ~IOksaDriverHandle() = default;
};

class IOksaHandleSource : public IUnknown {
public:
    static constexpr Uid iid = Uid::fromWords(0xFA2CCDEC, 0x7BDB45FA, 0x95468F7A, 0xA1634EBF);

    /// Answers a new handle with one reference for the caller, or null.
    virtual IOksaDriverHandle* acquireHandle() = 0;

protected:
    ~IOksaHandleSource() = default;
};

} // namespace Kestrova::Quarn
