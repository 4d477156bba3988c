// Where and how the system runs this process and its threads. A mask has one bit for each processor.
#pragma once

#include <cstdint>
#include <string>

namespace Kestrova::Quarn {

uint64_t processProcessors();
/// For the main thread to call.
bool confineProcess(uint64_t processors);

struct ThreadFacts {
    std::string name;
    uint64_t processors = 0;
    bool hasTopPriority = false; ///< The system would grant it no more urgent class.
};

ThreadFacts currentThreadFacts();

/// The x87 control word of a thread that the system starts afresh, not from its creator's.
uint16_t initialX87Control();

} // namespace Kestrova::Quarn
