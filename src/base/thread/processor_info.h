#pragma once

#include <cstdint>

namespace Kestrova {

/// The logical processors of the machine, as they were counted at construction or by `refresh`.
struct FProcessorInfo {
    uint32_t processorCount = 0;
    /// Those that the process may run on; 0 when the system does not tell.
    uint32_t usableProcessorCount = 0;

    FProcessorInfo() { refresh(); }

    void refresh();

    /// Whether the process may run on that processor now.
    bool isProcessorUsable(int32_t index) const;
};

} // namespace Kestrova
