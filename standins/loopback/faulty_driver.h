/*
 * Overrides the driver's calls so that each can be refused, and some can return spoiled texts or
 * false numbers. An override asks the device first and lets the base class do the work, and the
 * two private helpers alter what came back. They take the faults from the device's state, so the
 * object holds none of its own.
 */
#pragma once

#include "standins/loopback/driver.h"

namespace Standin {

/// The loopback driver with its calls recorded and its device's `LoopbackFaults` laid over them.
class FaultyDriver final : public LoopbackDriver {
public:
    using LoopbackDriver::LoopbackDriver;

    int32_t init(void* systemHandle) override;
    void getDriverName(char* name) override;
    // Answers with the message from the faults, not with the base class's.
    void getErrorMessage(char* text) override;
    int32_t start() override;
    int32_t stop() override;
    int32_t getChannels(int32_t* inputs, int32_t* outputs) override;
    int32_t getLatencies(int32_t* input, int32_t* output) override;
    int32_t getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                          int32_t* granularity) override;
    int32_t supportsSampleRate(double rate) override;
    int32_t getSampleRate(double* rate) override;
    int32_t setSampleRate(double rate) override;
    int32_t getClockSources(OksaClockSource* sources, int32_t* count) override;
    int32_t setClockSource(int32_t index) override;
    int32_t getSamplePosition(OksaInt64* samplePosition, OksaInt64* systemTime) override;
    int32_t getChannelInfo(OksaChannelInfo* info) override;
    int32_t createBuffers(OksaBufferInfo* infos, int32_t count, int32_t bufferSize,
                          const OksaCallbacks* callbacks) override;
    int32_t disposeBuffers() override;
    int32_t controlPanel() override;
    int32_t command(OksaCommand selector, void* parameter) override;
    int32_t outputReady() override;

private:
    void spoilIfAsked(std::span<char> text);
    // `value` goes in with the true number and comes out with the member that `lie` points to, if
    // that is set.
    void lieIfAsked(std::optional<int32_t> LoopbackFaults::*lie, int32_t* value);
};

} // namespace Standin
