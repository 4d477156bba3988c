#pragma once

#include "platform/exception_filter.h"

#include <quarn/driver.h>

namespace Kestrova::Quarn {

/// Runs `call`, which leads into a driver, and lets no exception out of it.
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

} // namespace Kestrova::Quarn
