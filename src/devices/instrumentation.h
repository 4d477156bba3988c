// Access to the instrumentation that a host may offer as a component. The library never releases an
// instrumentation object.
#pragma once

#include <quarn/host.h>

namespace Kestrova::Quarn {

/// The acquired object, or else one that does nothing. Any thread.
IInstrumentationObject& getInstrumentation();

/// Asks the host for the object that `getInstrumentation` answers. Only the first call counts, even
/// when it found none. For one thread, during set-up. Always `kResultOk`.
Result acquireInstrumentation(IUnknown* context);

/// Asks the host for an object without keeping it; null when there is none.
IInstrumentationObject* createInstrumentation(IUnknown* context);

} // namespace Kestrova::Quarn
