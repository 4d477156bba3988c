#pragma once

#include "standins/loopback/device.h"
#include "standins/object.h"

#include <memory>

namespace Standin {

/// The well-behaved driver of a loopback device. `FaultyDriver` adds the misbehaviour.
class LoopbackDriver : public Object<IOksaDriver> {
public:
    /// `interfaceId` is `IOksaDriver::iid` for a module driver, and the class id for a classic one.
    LoopbackDriver(LoopbackDevice& device, const Uid& interfaceId);

    Result queryInterface(const Uid* id, void** obj) override;

    int32_t init(void* systemHandle) override;
    void getDriverName(char* name) override;
    void getErrorMessage(char*) override {}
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
    int32_t controlPanel() override { return kOksaOk; }
    int32_t command(OksaCommand selector, void* parameter) override;
    int32_t outputReady() override;

protected:
    ~LoopbackDriver() override;

    LoopbackDevice& device;

private:
    void* findInterface(const Uid& id) override;
    bool carryOut(OksaCommand selector, void* parameter);

    const Tally amongDrivers{device.driverCount};
    const Tally amongObjects{device.objectCount};
    const Uid interfaceId;
    const LoopbackSettings layout;  ///< The settings at creation, for the name, channels and buffer size.
    std::shared_ptr<Stream> stream; ///< While there are buffers.
    std::atomic<int32_t> frames;    ///< The size of the latest buffers; before those, the preferred one.
    bool readsTimeCode = false;
};

} // namespace Standin
