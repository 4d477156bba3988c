// The optional interfaces of the loopback driver. They change nothing in the audio: they answer from
// the device's settings and note in its records what they are told.
//
// Each is an object of its own that starts afresh, with monitoring off and a ratio of 1.0. So what the
// library does not tell a reopened driver again is lost, and a reference that it leaks is counted.
#pragma once

#include "standins/loopback/device.h"

namespace Standin {

/// Answers the interface `id` with one reference, or null when the device does not offer it. `layout`
/// has the channels of the driver that is asked.
void* createOptionalInterface(LoopbackDevice& device, const LoopbackSettings& layout,
                              const Kestrova::Uid& id);

/// Answers a monitoring extension with one reference, offered or not. Its `queryMonitorRoute` takes an
/// `OksaMonitorRoute`, and gives it the gain that was last set for that route.
IOksaDriverExtension* createMonitoring(LoopbackDevice& device);

} // namespace Standin
