#include "platform/exception_filter.h"

#include <unwind.h>

#include <exception>

#ifndef __GLIBCXX__
#error "The class of this runtime's exceptions is known here only for libstdc++."
#endif

namespace Kestrova::Platform {
namespace {

/// Whether the exception that last passed a marked frame on this thread is a thread's forced unwind.
/// That is the unwinding of a thread that is being ended, which has no exception object that a
/// `catch` could tell from the others. Storage of the initial-exec kind is
/// set aside for every thread when the library is loaded, so an audio thread allocates nothing here.
[[gnu::tls_model("initial-exec")]] thread_local bool lastWasForced = false;

} // namespace

/// What a marked call ended with: the function's answer, or another runtime's exception that the
/// marked frame caught. Returned in two registers.
struct MarkedCall {
    uint32_t answer;
    _Unwind_Exception* foreign;
};

extern "C" MarkedCall quarnCallMarked(GuardedFunction function, void* context);
extern "C" const char quarnMarkedFrameLanding[];

namespace {

/// Whether an exception of `exceptionClass` was thrown by this runtime, whose `catch` can hold it.
/// The last byte tells a thrown object from a rethrown `std::exception_ptr`.
bool isOwn(_Unwind_Exception_Class exceptionClass) {
    constexpr _Unwind_Exception_Class kOwnClass = 0x474E5543432B2B00; // "GNUCC++" and a variant
    return exceptionClass >> 8 == kOwnClass >> 8;
}

/// Raises `exception` again above the marked frame, for the handlers further out.
[[noreturn, gnu::noinline]] void passOn(_Unwind_Exception* exception) {
    _Unwind_RaiseException(exception);
    // Nobody wants it, as with any exception that nobody catches.
    std::terminate();
}

} // namespace

/// The personality of the marked frame, which the unwinder asks about every exception on its way
/// through. This runtime's exceptions and a forced unwind pass on to the `catch` around the frame.
/// Another runtime's exception is caught here, since that `catch` could hold it only while no other
/// exception is being handled: the frame is its handler, and lands it with the function's answer 0.
extern "C" [[gnu::used]] _Unwind_Reason_Code
quarnMarkedFramePersonality(int, _Unwind_Action actions, _Unwind_Exception_Class exceptionClass,
                            _Unwind_Exception* exception, _Unwind_Context* context) {
    lastWasForced = (actions & _UA_FORCE_UNWIND) != 0;
    if (lastWasForced || isOwn(exceptionClass))
        return _URC_CONTINUE_UNWIND;
    if (actions & _UA_SEARCH_PHASE)
        return _URC_HANDLER_FOUND;
    if ((actions & _UA_HANDLER_FRAME) == 0)
        return _URC_CONTINUE_UNWIND;
    _Unwind_SetGR(context, __builtin_eh_return_data_regno(0), reinterpret_cast<_Unwind_Word>(exception));
    _Unwind_SetIP(context, reinterpret_cast<_Unwind_Ptr>(quarnMarkedFrameLanding));
    return _URC_INSTALL_CONTEXT;
}

// The compiler gives a frame only its own language's personality, so this one is written out. It
// calls `function` with `context` and answers {its answer, null}; the landing, where the personality
// resumes the frame with the exception in %rax, answers {0, the exception}.
asm(R"(
    .text
    .globl quarnCallMarked
    .hidden quarnCallMarked
    .globl quarnMarkedFrameLanding
    .hidden quarnMarkedFrameLanding
    .type quarnCallMarked, @function
quarnCallMarked:
    .cfi_startproc
    .cfi_personality 0x9b, .Lpersonality
    subq $8, %rsp
    .cfi_def_cfa_offset 16
    movq %rdi, %rax
    movq %rsi, %rdi
    call *%rax
    xorl %edx, %edx         # No exception was caught.
.Lreturn:
    addq $8, %rsp
    .cfi_remember_state
    .cfi_def_cfa_offset 8
    ret
    .cfi_restore_state
quarnMarkedFrameLanding:    # The stack as at the call.
    movq %rax, %rdx
    xorl %eax, %eax
    jmp .Lreturn
    .cfi_endproc
    .size quarnCallMarked, .-quarnCallMarked

    .section .data.rel.local, "aw"
    .balign 8
.Lpersonality:
    .quad quarnMarkedFramePersonality
    .text
)");

uint32_t callWithExceptionFilter(GuardedFunction function, ExceptionFilter filter, void* context) {
    MarkedCall call{};
    try {
        call = quarnCallMarked(function, context);
    } catch (...) {
        // A thread that is being ended must go on unwinding, or the system aborts the process.
        if (lastWasForced)
            throw;
        std::exception_ptr exception = std::current_exception();
        if (filter(&exception, context) != FilterDecision::handle)
            throw;
        return 0;
    }
    if (!call.foreign)
        return call.answer;
    // The filter sees another runtime's exception as it always has: as an empty pointer.
    std::exception_ptr none;
    if (filter(&none, context) != FilterDecision::handle)
        passOn(call.foreign);
    _Unwind_DeleteException(call.foreign);
    return 0;
}

} // namespace Kestrova::Platform
