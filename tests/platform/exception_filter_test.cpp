#include "platform/exception_filter.h"

#include <gtest/gtest.h>
#include <unwind.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace Kestrova::Platform {
namespace {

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

uint32_t throwPastALocal(void* context) {
    const auto local = std::make_shared<int>();
    static_cast<Call*>(context)->local = local;
    throw std::range_error("out");
}

/// Raises what another C++ runtime throws: an exception of a class that this one cannot hold.
uint32_t raiseForeignPastALocal(void* context) {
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

TEST(ExceptionFilter, IsNotAskedAboutExceptionsThatStayInside) {
    Call call{FilterDecision::handle};
    const auto catchItself = [](void* context) {
        try {
            return throwPastALocal(context);
        } catch (const std::range_error&) {
            return 7u;
        }
    };
    EXPECT_EQ(call.run(catchItself), 7u);
    EXPECT_EQ(call.filtered, 0);
}

TEST(ExceptionFilter, SeesAnExceptionOnceAndPassesItOn) {
    Call call{FilterDecision::continueSearch};
    EXPECT_THROW(call.run(throwPastALocal), std::range_error);
    EXPECT_EQ(call.filtered, 1);
    EXPECT_TRUE(call.local.expired());
}

TEST(ExceptionFilter, HandlesAnExceptionAndLeavesNothingOfIt) {
    Call call{FilterDecision::handle};
    EXPECT_EQ(call.run(throwPastALocal), 0u);
    EXPECT_EQ(call.filtered, 1);
    EXPECT_TRUE(call.local.expired());
    EXPECT_EQ(std::uncaught_exceptions(), 0);
}

TEST(ExceptionFilter, HandlesOrPassesOnAnotherRuntimesException) {
    for (const FilterDecision decision : {FilterDecision::handle, FilterDecision::continueSearch}) {
        // On a thread of its own: the runtime counts a foreign exception that was thrown on again as
        // uncaught on that thread for good.
        std::thread([decision] {
            Call call{decision};
            bool passedOn = false;
            try {
                EXPECT_EQ(call.run(raiseForeignPastALocal), 0u);
            } catch (...) {
                passedOn = true;
            }
            EXPECT_EQ(passedOn, decision == FilterDecision::continueSearch);
            EXPECT_EQ(call.filtered, 1);
            EXPECT_TRUE(call.local.expired());
            EXPECT_TRUE(passedOn || std::uncaught_exceptions() == 0);
        }).join();
    }
}

} // namespace
} // namespace Kestrova::Platform
