#pragma once

#include <cstddef>

namespace Standin {

/// Every call that a loopback device records, and that it can be made to fail.
enum class Call {
    create, ///< Making a driver object.

    // IOksaDriver
    init,
    getDriverName,
    getErrorMessage,
    start,
    stop,
    getChannels,
    getLatencies,
    getBufferSize,
    supportsSampleRate,
    getSampleRate,
    setSampleRate,
    getClockSources,
    setClockSource,
    getSamplePosition,
    getChannelInfo,
    createBuffers,
    disposeBuffers,
    controlPanel,
    command,
    outputReady,

    // IOksaDriverExtension
    getGainRange,
    setMonitoring,
    isMonitoring,
    activate,
    deactivate,
    isChannelMonitorEnabled,
    setChannelMonitorEnabled,
    canChannelMonitor,
    canMonitorRoute,
    queryMonitorRoute,
    setMonitorRoutes,

    // IOksaChannelDetails
    getGroupCount,
    getGroupName,
    getStatusFlag,
    getOptionFlag,
    getChannelDetails,
    getTimingMode,

    // IOksaRatioControl
    isRatioSupported,
    setRatio,
    getRatio,

    // IOksaHandleSource
    acquireHandle,

    enum_end
};

inline constexpr auto kCallCount = static_cast<std::size_t>(Call::enum_end);

} // namespace Standin
