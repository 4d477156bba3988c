/*
 * Looks up the host's instrumentation once and hands it out to any thread, with a do-nothing
 * object standing in while there is none.
 */
#include "devices/instrumentation.h"

#include "devices/component_link.h"

#include <atomic>
#include <utility>

namespace Kestrova::Quarn {
namespace {

class NullInstrumentation final : public IInstrumentationObject {
public:
    // Zeroes the caller's own variable and returns its address, so the result can be read without
    // a null test.
    int64_t* getValue(int64_t* value) override {
        *value = 0;
        return value;
    }
};

// Written by the one thread that acquires.
bool acquired = false;
std::atomic<IInstrumentationObject*> acquiredObject = nullptr;

} // namespace

IInstrumentationObject& getInstrumentation() {
    static NullInstrumentation none;
    // Loaded once, so that the pointer tested is the pointer returned.
    IInstrumentationObject* const object = acquiredObject;
    return object ? *object : none;
}

Result acquireInstrumentation(IUnknown* context) {
    if (!std::exchange(acquired, true))
        acquiredObject = createInstrumentation(context);
    return kResultOk;
}

IInstrumentationObject* createInstrumentation(IUnknown* context) {
    ComponentLink<IInstrumentation> service;
    if (!service.loadService(context, kInstrumentationCategory, kInstrumentationName))
        return nullptr;

    int32_t value = 0;
    service->prepare(&value);
    IInstrumentationProvider* const provider = service->getProvider();
    return provider ? provider->getObject("") : nullptr;
}

} // namespace Kestrova::Quarn
