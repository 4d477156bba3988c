// A guarded call whose filter counts the exceptions that it sees, and what another runtime raises.
#pragma once

#include "platform/exception_filter.h"

#include <gtest/gtest.h>
#include <unwind.h>

#include <memory>

namespace Kestrova::Platform {

/// Answers each exception with `decision`.
struct Call {
    FilterDecision decision;
    int filtered = 0;
    std::weak_ptr<int> local{};

    uint32_t run(GuardedFunction function) { return callWithExceptionFilter(function, filter, this); }

    static FilterDecision filter(void* information, void* context) {
        auto& call = *static_cast<Call*>(context);
        EXPECT_NE(information, nullptr);
        ++call.filtered;
        return call.decision;
    }
};

/// Raises what another C++ runtime throws: an exception of a class that this one cannot hold.
inline uint32_t raiseForeignPastALocal(void* context) {
    const auto local = std::make_shared<int>();
    static_cast<Call*>(context)->local = local;
    auto* exception = new _Unwind_Exception{};
    exception->exception_class = 0x4F544852432B2B00; // Of no runtime here.
    exception->exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception* self) { delete self; };
    _Unwind_RaiseException(exception);
    ADD_FAILURE() << "nobody caught it";
    delete exception;
    return 1;
}

} // namespace Kestrova::Platform
