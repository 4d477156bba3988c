#include "drivers/host_identity.h"

#include "base/query.h"

namespace Kestrova::Quarn {

QuarnHostIdentity& QuarnHostIdentity::instance() {
    static constinit QuarnHostIdentity identity;
    return identity;
}

Result QuarnHostIdentity::queryInterface(const Uid* id, void** obj) {
    return answerQuery<IHostIdentity, IUnknown>(this, id, obj);
}

} // namespace Kestrova::Quarn
