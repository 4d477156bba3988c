#pragma once

#include "base/ptr.h"
#include "base/thread/float_control.h"
#include "platform/exception_filter.h"

#include <quarn/driver.h>
#include <quarn/driver_extensions.h>

namespace Kestrova::Quarn {

/// Runs `call`, which leads into a driver, and lets no exception out of it. Whatever floating-point
/// control state the driver leaves on the thread, the caller has its own again afterwards: the driver
/// runs under the caller's state, and a change that it makes there ends with the call.
///
/// A plain `catch (...)` would not do: on Windows it sees neither what code from another compiler
/// throws, nor a fault.
template <class Call>
void guarded(Call call) {
    const auto run = [](void* context) -> uint32_t {
        (*static_cast<Call*>(context))();
        return 0;
    };
    const auto handleAll = [](void*, void*) { return Platform::FilterDecision::handle; };
    const KeptFloatControl callersState;
    Platform::callWithExceptionFilter(run, handleAll, &call);
}

/// Answers what `call` answers, or false when an exception ends it.
template <class Call>
bool guardedAnswer(Call call) {
    bool answer = false;
    guarded([&] { answer = call(); });
    return answer;
}

/// Whether `call` ends by answering `kOksaOk`.
template <class Call>
bool guardedOk(Call call) {
    return guardedAnswer([&] { return call() == kOksaOk; });
}

/// Whether `call` ends by answering `kOksaYes`.
template <class Call>
bool guardedYes(Call call) {
    return guardedAnswer([&] { return call() == kOksaYes; });
}

/// The interface `Interface` of an object that a driver made, or null, also when the query throws.
template <class Interface, class Source>
[[nodiscard]] FPtr<Interface> guardedQuery(Source* source) {
    FPtr<Interface> found;
    guarded([&] { found = queryAs<Interface>(source); });
    return found;
}

/// Drops a reference to an object that a driver made, whose `release` may throw. `pointer` is null
/// before that call, so a throw leaves nothing behind.
template <class T>
void guardedReset(FPtr<T>& pointer) {
    guarded([&] { pointer.reset(); });
}

} // namespace Kestrova::Quarn
