#include "drivers/host_services.h"

#include <mutex>

namespace Kestrova::Quarn {
namespace {

/// A counted pointer that threads share. It releases nothing when the process ends: by then the host
/// may be gone.
template <class Interface>
class SharedService {
public:
    FPtr<Interface> get() {
        const std::lock_guard guard(lock);
        return service;
    }

    void set(FPtr<Interface> replacement) {
        const std::lock_guard guard(lock);
        // The old service leaves in the argument, and so is released outside the lock.
        replacement = owned(std::exchange(service, replacement.detach()));
    }

private:
    std::mutex lock;
    Interface* service = nullptr;
};

SharedService<IHostObjectFactory> sharedObjectFactory;
SharedService<IHostTimerService> sharedTimerService;
SharedService<IHostObjectFactory> retainedObjectFactory;

} // namespace

FPtr<IHostObjectFactory> HostServices::objectFactory() {
    return sharedObjectFactory.get();
}

FPtr<IHostTimerService> HostServices::timerService() {
    return sharedTimerService.get();
}

void HostServices::setObjectFactory(FPtr<IHostObjectFactory> factory) {
    sharedObjectFactory.set(std::move(factory));
}

void HostServices::setTimerService(FPtr<IHostTimerService> service) {
    sharedTimerService.set(std::move(service));
}

void HostServices::clear() {
    setTimerService({});
    setObjectFactory({});
}

void HostServices::setRetainedObjectFactory(FPtr<IHostObjectFactory> factory) {
    retainedObjectFactory.set(std::move(factory));
}

} // namespace Kestrova::Quarn
