#include "platform/exception_filter.h"

#include <unwind.h>

#include <exception>

namespace Kestrova::Platform {
namespace {

/// Whether the exception that last passed a marked frame on this thread is a thread's forced unwind.
/// That is the unwinding of a thread that is being ended, which has no exception object, as the
/// exception of another runtime has none that this one could hold. Storage of the initial-exec kind is
/// set aside for every thread when the library is loaded, so an audio thread allocates nothing here.
[[gnu::tls_model("initial-exec")]] thread_local bool lastWasForced = false;

} // namespace

extern "C" uint32_t quarnCallMarked(GuardedFunction function, void* context);

/// The personality of the marked frame, which the unwinder asks about every exception on its way
/// through. It handles none, and cleans nothing up.
extern "C" [[gnu::used]] _Unwind_Reason_Code quarnMarkedFramePersonality(int, _Unwind_Action actions,
                                                                         _Unwind_Exception_Class,
                                                                         _Unwind_Exception*,
                                                                         _Unwind_Context*) {
    lastWasForced = (actions & _UA_FORCE_UNWIND) != 0;
    return _URC_CONTINUE_UNWIND;
}

// The compiler gives a frame only its own language's personality, so this one is written out. It
// calls `function` with `context`.
asm(R"(
    .text
    .globl quarnCallMarked
    .hidden quarnCallMarked
    .type quarnCallMarked, @function
quarnCallMarked:
    .cfi_startproc
    .cfi_personality 0x9b, .Lpersonality
    subq $8, %rsp
    .cfi_def_cfa_offset 16
    movq %rdi, %rax
    movq %rsi, %rdi
    call *%rax
    addq $8, %rsp
    .cfi_def_cfa_offset 8
    ret
    .cfi_endproc
    .size quarnCallMarked, .-quarnCallMarked

    .section .data.rel.local, "aw"
    .balign 8
.Lpersonality:
    .quad quarnMarkedFramePersonality
    .text
)");

uint32_t callWithExceptionFilter(GuardedFunction function, ExceptionFilter filter, void* context) {
    try {
        return quarnCallMarked(function, context);
    } catch (...) {
        // A thread that is being ended must go on unwinding, or the system aborts the process.
        if (lastWasForced)
            throw;
        // Empty for an exception of another runtime, whose object this one cannot hold.
        std::exception_ptr exception = std::current_exception();
        if (filter(&exception, context) != FilterDecision::handle)
            throw;
        return 0;
    }
}

} // namespace Kestrova::Platform
