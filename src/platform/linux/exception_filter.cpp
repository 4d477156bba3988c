#include "platform/exception_filter.h"

#include <exception>

namespace Kestrova::Platform {

uint32_t callWithExceptionFilter(GuardedFunction function, ExceptionFilter filter, void* context) {
    try {
        return function(context);
    } catch (...) {
        // The unwinding of a thread that is being ended has no exception object, and must go on.
        std::exception_ptr exception = std::current_exception();
        if (!exception || filter(&exception, context) != FilterDecision::handle)
            throw;
        return 0;
    }
}

} // namespace Kestrova::Platform
