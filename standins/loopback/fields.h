// Filling in the boundary's records.
#pragma once

#include "standins/loopback/faults.h"
#include "standins/loopback/settings.h"

#include <algorithm>
#include <span>

namespace Standin {

/// Writes as much of `text` as fits in front of a terminator.
template <class Unit, std::size_t size>
void writeText(std::span<Unit, size> field, const auto& text) {
    *std::copy_n(text.begin(), std::min(text.size(), field.size() - 1), field.begin()) = 0;
}

inline void describeChannel(const LoopbackChannel& channel, OksaChannelInfo& info) {
    info.group = channel.group;
    info.type = channel.type;
    writeText(std::span(info.name), channel.name);
}

/// Overwrites a text and its terminator, up to the end of its field.
template <class Unit, std::size_t size>
void spoilText(std::span<Unit, size> field) {
    std::ranges::fill(field, LoopbackFaults::kFiller);
}

} // namespace Standin
