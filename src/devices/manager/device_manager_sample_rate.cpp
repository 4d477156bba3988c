// The one sample rate. A driver that cannot tell its rate has not changed it, and is not known to be at
// the manager's either.
#include "devices/manager/device_manager.h"

#include "devices/clock.h"
#include "drivers/host_services.h"

#include <algorithm>

namespace Kestrova::Quarn {

bool DeviceManager::isSampleRateSupported(double rate) {
    const QueryScope query;
    return std::ranges::all_of(devices,
                               [rate](const auto& device) { return device->supportsSampleRate(rate); });
}

Result DeviceManager::setSampleRate(double rate) {
    const ControlScope control;
    if (rate == sampleRate)
        return kResultOk;
    if (!(rate > 0) || !isSampleRateSupported(rate))
        return kResultFalse;
    for (const auto& device : devices)
        if (!device->setSampleRate(rate))
            return kResultFalse;

    sampleRate = rate;
    updateNominalPeriod();
    return kResultOk;
}

/// For a device that is about to be the only one: if it will not take our rate, we take its.
void DeviceManager::reconcileRate(Device& device, bool adoptRate) {
    const std::optional<double> own = device.getSampleRate();
    if (own == sampleRate.load())
        return;
    const auto takesOurs = [&] {
        return device.supportsSampleRate(sampleRate) && device.setSampleRate(sampleRate);
    };
    if ((own && adoptRate) || !takesOurs())
        sampleRate = own.value_or(sampleRate);
}

// When the driver changes it

bool DeviceManager::onDeviceSampleRateChanged(Device* device) {
    const std::optional<double> rate = device ? device->getSampleRate() : std::nullopt;
    return rate && followRate(*rate);
}

bool DeviceManager::followRate(double rate) {
    const bool followed = setSampleRate(rate) == kResultOk;
    if (!followed)
        for (const auto& device : devices)
            device->setSampleRate(sampleRate);
    send(followed ? kSampleRateChanged : kSampleRateChangeRejected);
    return followed;
}

/// Not every driver says so when an outside clock takes it to another rate.
void DeviceManager::watchSampleRate() {
    constexpr int32_t kIntervalMs = 1500;
    const auto timerService = HostServices::timerService();
    if (!timerService)
        return;
    // The clock wraps, and may stand anywhere at the first look.
    const uint32_t now = timerService->getMilliseconds();
    const int64_t elapsed = lastRateCheckMs ? static_cast<int32_t>(now - *lastRateCheckMs) : int64_t{now};
    if (elapsed <= kIntervalMs)
        return;
    lastRateCheckMs = timerService->getMilliseconds();

    for (const auto& device : devices)
        if (const std::optional<double> rate = device->getSampleRate(); rate && *rate != sampleRate) {
            followRate(*rate);
            return;
        }
}

// The time that a block may take

void DeviceManager::updateNominalPeriod() {
    nominalPeriodNs = nanosecondsOf(smallestOutputBufferSamples() + blockSize, sampleRate);
}

int64_t DeviceManager::smallestOutputBufferSamples() const {
    std::optional<int64_t> smallest;
    for (const auto& device : devices)
        if (int64_t samples = 0; device->getDriverBufferSamples(nullptr, &samples))
            smallest = std::min(samples, smallest.value_or(samples));
    return smallest.value_or(0);
}

} // namespace Kestrova::Quarn
