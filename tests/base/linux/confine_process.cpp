#include <cstdint>

#include <sched.h>
#include <unistd.h>

namespace Kestrova {

bool confineProcessTo(int32_t processor) {
    cpu_set_t only{};
    CPU_SET(processor, &only);
    return sched_setaffinity(getpid(), sizeof only, &only) == 0;
}

} // namespace Kestrova
