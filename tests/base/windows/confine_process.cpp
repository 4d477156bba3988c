#include <cstdint>

#include <windows.h>

namespace Kestrova {

bool confineProcessTo(int32_t processor) {
    return SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR{1} << processor);
}

} // namespace Kestrova
