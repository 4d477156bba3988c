#include "platform/exception_filter.h"

#include <exception>

#include <malloc.h>
#include <windows.h>

namespace Kestrova::Platform {
namespace {

/// The code under which this compiler's runtime raises a C++ exception.
constexpr DWORD kCppExceptionCode = 0x20474343;

struct Guard {
    ExceptionFilter filter;
    void* context;
    bool catchCppException = false;
    bool stackOverflowHandled = false;
};

} // namespace

extern "C" uint32_t quarnCallGuarded(void* context, GuardedFunction function, void* guard);

extern "C" [[gnu::used]] FilterDecision quarnFilterException(EXCEPTION_POINTERS* information,
                                                             void* guardPointer) {
    auto& guard = *static_cast<Guard*>(guardPointer);
    const FilterDecision decision = guard.filter(information, guard.context);

    // Only a catch clause can end a C++ exception: it alone runs the destructors and frees the object.
    const DWORD code = information->ExceptionRecord->ExceptionCode;
    guard.catchCppException = decision == FilterDecision::handle && code == kCppExceptionCode;
    guard.stackOverflowHandled = decision == FilterDecision::handle && code == EXCEPTION_STACK_OVERFLOW;
    return guard.catchCppException ? FilterDecision::continueSearch : decision;
}

// The compiler has no keyword for a structured-exception scope, so this one is written out. The system
// calls the scope's filter with the exception pointers and the frame, where the guard has been stored.
asm(R"(
    .text
    .globl quarnCallGuarded
    .def quarnCallGuarded; .scl 2; .type 32; .endef
    .seh_proc quarnCallGuarded
quarnCallGuarded:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %r8, 32(%rsp)
.Lscope_begin:
    call *%rdx
    nop                     # The return address must lie inside the scope.
.Lscope_end:
    addq $40, %rsp
    ret
.Lscope_handled:
    xorl %eax, %eax
    jmp .Lscope_end
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lscope_begin, .Lscope_end, .Lscope_filter, .Lscope_handled
    .text
    .seh_endproc

.Lscope_filter:
    movq 32(%rdx), %rdx
    jmp quarnFilterException
)");

uint32_t callWithExceptionFilter(GuardedFunction function, ExceptionFilter filter, void* context) {
    Guard guard{filter, context};
    try {
        const uint32_t answer = quarnCallGuarded(context, function, &guard);
        // The overflow used up the guard page at the end of the stack; without a new one the next
        // overflow on this thread would end the process. Only now is the stack short enough to set it.
        if (guard.stackOverflowHandled)
            _resetstkoflw();
        return answer;
    } catch (...) {
        if (guard.catchCppException)
            return 0;
        // With nobody to catch it, a plain `throw;` would abort without calling the terminate handler.
        // Another runtime's exception, which this one cannot hold, can only go on so.
        if (const std::exception_ptr exception = std::current_exception())
            std::rethrow_exception(exception);
        throw;
    }
}

} // namespace Kestrova::Platform
