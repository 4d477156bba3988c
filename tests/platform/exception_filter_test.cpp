/*
 * Throws out of guarded calls and checks from outside how often the filter was asked, what the
 * caller got and whether the stack was unwound. `Call` holds the filter's answer and its count,
 * and the throwing function leaves a weak pointer to its local there, so expiry shows that the
 * local's destructor ran. With `handle` the call returns 0; with `continueSearch` the exception
 * reaches the caller.
 */
#include "platform/filtered_call.h"

#include <memory>
#include <stdexcept>
#include <thread>

namespace Kestrova::Platform {
namespace {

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
            // Differs from the 0 that a handled exception gives, so the caller can tell that the
            // function itself returned.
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
                // A foreign exception has no C++ type to match here, so only a catch-all can take
                // it.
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
