#include "base/memory_shortage.h"

#include <atomic>
#include <cstddef>
#include <thread>

namespace Kestrova {
namespace {

// Not `thread_local`: MinGW's thread-local storage itself calls `malloc`.
std::atomic<std::thread::id> starvedThread;
MemoryShortage* shortage = nullptr;

bool isGranted() {
    const std::thread::id starved = starvedThread;
    return starved == std::thread::id() || starved != std::this_thread::get_id() || shortage->grant();
}

} // namespace

MemoryShortage::MemoryShortage(int granted) : remaining(granted) {
    shortage = this;
    starvedThread = std::this_thread::get_id();
}

MemoryShortage::~MemoryShortage() {
    starvedThread = std::thread::id();
    shortage = nullptr;
}

bool MemoryShortage::grant() {
    refused = refused || remaining-- == 0;
    return !refused;
}

} // namespace Kestrova

extern "C" {

void* __real_malloc(size_t size);
void* __real_realloc(void* block, size_t size);

void* __wrap_malloc(size_t size) {
    return Kestrova::isGranted() ? __real_malloc(size) : nullptr;
}

void* __wrap_realloc(void* block, size_t size) {
    return Kestrova::isGranted() ? __real_realloc(block, size) : nullptr;
}
}
