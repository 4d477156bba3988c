#include "platform/exception_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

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

} // namespace
} // namespace Kestrova::Platform
