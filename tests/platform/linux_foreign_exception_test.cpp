// Another runtime's exception, raised while the caller handles an exception of its own.
#include "platform/filtered_call.h"

#include <exception>
#include <stdexcept>
#include <string_view>

namespace Kestrova::Platform {
namespace {

/// The caller's own exception, which must outlive what the guarded call raises.
struct Own : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Whether the exception that is being handled is still the one named `expected`.
bool stillHandling(std::string_view expected) {
    try {
        throw;
    } catch (const Own& own) {
        return own.what() == expected;
    } catch (...) {
        return false;
    }
}

/// Makes the guarded call from its destructor, so that it runs while an exception unwinds past it.
struct CallsWhenDestroyed {
    Call& call;
    uint32_t& answer;
    ~CallsWhenDestroyed() { answer = call.run(raiseForeignPastALocal); }
};

TEST(ExceptionFilter, HandlesAnotherRuntimesExceptionWhileTheCallerHandlesItsOwn) {
    // Each answers whether the caller's own exceptions came through whole.
    const struct {
        const char* where;
        bool (*callFrom)(Call&, uint32_t& answer);
    } cases[] = {
        {"in a catch block",
         [](Call& call, uint32_t& answer) {
             try {
                 throw Own("outer");
             } catch (const Own&) {
                 answer = call.run(raiseForeignPastALocal);
                 return stillHandling("outer");
             }
         }},
        {"in a destructor that an exception unwinds",
         [](Call& call, uint32_t& answer) {
             try {
                 const CallsWhenDestroyed caller{call, answer};
                 throw Own("outer");
             } catch (const Own&) {
                 return stillHandling("outer");
             }
         }},
        {"in a destructor that an exception unwinds in a catch block",
         [](Call& call, uint32_t& answer) {
             try {
                 throw Own("outer");
             } catch (const Own&) {
                 bool innerWhole = false;
                 try {
                     const CallsWhenDestroyed caller{call, answer};
                     throw Own("inner");
                 } catch (const Own&) {
                     innerWhole = stillHandling("inner");
                 }
                 return innerWhole && stillHandling("outer");
             }
         }},
    };
    for (const auto& [where, callFrom] : cases) {
        Call call{FilterDecision::handle};
        uint32_t answer = 7;
        EXPECT_TRUE(callFrom(call, answer)) << where;
        EXPECT_EQ(answer, 0u) << where;
        EXPECT_EQ(call.filtered, 1) << where;
        EXPECT_TRUE(call.local.expired()) << where;
        EXPECT_EQ(std::uncaught_exceptions(), 0) << where;
        EXPECT_FALSE(std::current_exception()) << where;
    }
}

} // namespace
} // namespace Kestrova::Platform
