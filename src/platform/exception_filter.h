// Lets a filter see every exception that leaves a function, and decide what becomes of it.
#pragma once

#include <cstdint>

namespace Kestrova::Platform {

enum class FilterDecision : int32_t {
    /// Go on where the exception was raised. On Linux the same as `continueSearch`.
    continueExecution = -1,
    /// Pass the exception on to the next handler.
    continueSearch = 0,
    /// Abandon the function. On Linux, and on Windows for a C++ exception of this compiler's runtime, the
    /// destructors of the frames in between run. On Windows any other exception (another compiler's C++
    /// exception, a raised one, a fault) runs none: their locks stay taken, what they own leaks, and what
    /// they were building stays half built. So no frame between the guard and code that may raise one
    /// may hold anything whose destructor matters. A thread whose stack overflowed may overflow again.
    handle = 1,
};

using GuardedFunction = uint32_t (*)(void* context);

/// Runs on the thread that raised the exception and must not throw. `information` is valid during the
/// call only. On Windows it is the system's exception pointers, faults are seen too, and the stack is
/// still as it was. Linux sees exceptions after unwinding, as a `std::exception_ptr*` that is never
/// null, and that is empty for an exception of another runtime (of a foreign exception class). A thread's
/// cancellation passes on there without a filter.
using ExceptionFilter = FilterDecision (*)(void* information, void* context);

/// Answers what `function` answers, or 0 when the filter chose to handle an exception.
/// Both functions receive `context`.
uint32_t callWithExceptionFilter(GuardedFunction function, ExceptionFilter filter, void* context);

} // namespace Kestrova::Platform
