/*
 * Keeps one device's settings, faults, records and current stream behind a single lock that the
 * control calls and the driver objects share. Control calls either change that state in place or
 * go through `withStream` to the stream that a driver has put there, and without a stream they
 * answer false or nothing. The stream is used with the lock released, so a callback into the
 * library may lead back into the device. `admit` is the gate where faults are turned into refusals
 * and exceptions.
 */
#include "standins/loopback/device.h"

#include "standins/loopback/extensions.h"
#include "standins/loopback/faulty_driver.h"
#include "standins/loopback/stream.h"

#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <unwind.h>
#endif

namespace Standin {

// The guard is a temporary that ends with the first statement, so `use` runs unlocked. The copied
// pointer keeps the stream alive even if `disposeBuffers` drops the other references meanwhile.
bool LoopbackDevice::withStream(auto use) {
    const std::shared_ptr<Stream> stream = state.lock()->stream;
    if (stream)
        use(*stream);
    return stream != nullptr;
}

// `change` runs with the lock held, so it should not call back into the device.
void LoopbackDevice::configure(const std::function<void(LoopbackSettings&)>& change) {
    change(state.lock()->settings);
}

// The stream and the live counts stay as they are: a driver that is open keeps its buffers.
void LoopbackDevice::reset() {
    LoopbackFaults former; // Ends after the lock: what its hook holds may call the device as it goes.
    const auto locked = state.lock();
    locked->settings = {};
    former = std::exchange(locked->faults, {});
    locked->records = {};
}

IOksaDriver* LoopbackDevice::createDriverAs(const Uid& interfaceId) {
    return admit(Call::create) ? new FaultyDriver(*this, interfaceId) : nullptr;
}

IOksaDriverExtension* LoopbackDevice::createExtension() {
    return createMonitoring(*this);
}

bool LoopbackDevice::isRunning() {
    bool running = false;
    withStream([&](Stream& stream) { running = stream.isRunning(); });
    return running;
}

bool LoopbackDevice::step(const Tap& tap) {
    bool switched = false;
    withStream([&](Stream& stream) { switched = stream.step(tap); });
    return switched;
}

// Answers what the last of the messages returned: with `times` 3, the third answer. It stays empty
// without a stream, with `times` of 0 or less, or if `callLibrary` does not run the lambda.
std::optional<int32_t> LoopbackDevice::send(OksaMessage selector, int32_t value, int times) {
    std::optional<int32_t> answer;
    withStream([&](Stream& stream) {
        stream.callLibrary([&](const OksaCallbacks& callbacks) {
            for (int i = 0; i < times; ++i)
                answer = callbacks.message(selector, value, nullptr, nullptr);
        });
    });
    return answer;
}

bool LoopbackDevice::changeSampleRate(double rate) {
    // Stored first, and the lock released, so that a library that asks for the rate from within
    // the callback gets the new one. Unlike `setSampleRate`, this accepts a rate that the settings
    // do not list, and the rate stays changed even when the answer is false.
    state.lock()->settings.sampleRate = rate;
    bool told = false;
    withStream([&](Stream& stream) {
        told = stream.callLibrary([&](const OksaCallbacks& callbacks) { callbacks.sampleRateChanged(rate); });
    });
    return told;
}

void LoopbackDevice::misbehave(const std::function<void(LoopbackFaults&)>& change) {
    change(state.lock()->faults);
}

bool LoopbackDevice::stall(int32_t periods) {
    // Adds to what is still pending: 2 and then 3 periods make 5 if none has been used up in
    // between.
    return withStream([&](Stream& stream) { stream.disturbance.stalledPeriods += periods; });
}

bool LoopbackDevice::jump(int64_t frames) {
    return withStream([&](Stream& stream) { stream.disturbance.frames += frames; });
}

bool LoopbackDevice::repeat() {
    // Takes off one buffer: with 256 frames it adds -256, which would cancel a pending
    // `jump(256)`.
    return withStream([](Stream& stream) { stream.disturbance.frames -= stream.frames; });
}

bool LoopbackDevice::shiftTime(int64_t nanoseconds) {
    return withStream([&](Stream& stream) { stream.disturbance.nanoseconds += nanoseconds; });
}

namespace {

[[noreturn]] void raise(bool foreign) {
#ifdef _WIN32
    constexpr DWORD kForeignCppException = 0xE06D7363;
    if (foreign)
        RaiseException(kForeignCppException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
    if (foreign) {
        // On the heap, because it must outlive this frame while the stack unwinds. Whoever catches
        // it frees it through the cleanup function.
        auto* exception = new _Unwind_Exception{};
        exception->exception_class = 0x4F544852432B2B00; // Of no runtime here.
        exception->exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception* self) { delete self; };
        _Unwind_RaiseException(exception);
        delete exception; // Nobody caught it: what follows ends the process.
    }
#endif
    throw std::runtime_error("the loopback driver was told to throw");
}

} // namespace

bool LoopbackDevice::admit(Call call) {
    // The hook is copied and then called unlocked, so it may use the device. The faults are read
    // only afterwards, so what the hook changes already counts for this same call.
    if (const auto onCall = state.lock()->faults.onCall)
        onCall(call);

    bool throws = false;
    bool foreign = false;
    bool admitted = false;
    {
        const auto locked = state.lock();
        const LoopbackFaults& faults = locked->faults;
        // Recorded before the outcome is decided, so calls that fail or throw are in the records
        // too.
        locked->records.add(call);
        throws = faults.throwing.contains(call);
        foreign = faults.foreignExceptions;
        // A vanished device still lets drivers be created and error messages be read. With
        // `vanished` set, `start` is refused but `create` is admitted, unless `failing` names it.
        const bool needsHardware = call != Call::create && call != Call::getErrorMessage;
        admitted = !faults.failing.contains(call) && !(faults.vanished && needsHardware);
    }
    // Outside the lock, since a foreign exception would leave it locked.
    if (throws)
        raise(foreign);
    return admitted;
}

} // namespace Standin
