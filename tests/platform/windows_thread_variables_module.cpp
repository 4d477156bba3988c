// A library linked as the product is, whose thread-local variable is too large for a thread's block of
// the emulated storage, so that each thread keeps it on the heap.
#include <cstddef>

namespace {

thread_local std::byte variable[1024];

} // namespace

extern "C" __declspec(dllexport) void touchThreadVariable() {
    variable[0] = std::byte{1};
}
