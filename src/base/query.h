// The answering side of `queryInterface`.
#pragma once

#include <quarn/unknown.h>

#include <type_traits>

namespace Kestrova {

/// Some interfaces go by two ids.
template <class Interface>
constexpr bool isIdOf(const Uid& id) {
    if constexpr (requires { Interface::alternateIid; })
        return id == Interface::iid || id == Interface::alternateIid;
    else
        return id == Interface::iid;
}

/// The whole of `self`'s `queryInterface`, null checks included, for the interfaces listed.
///
/// One that `Main` extends is reached through `Main`, so `IUnknown` may be listed for an object that
/// inherits it several times.
template <class Main, class... Others, class Self>
Result answerQuery(Self* self, const Uid* id, void** obj) {
    if (obj)
        *obj = nullptr;
    if (!id || !obj)
        return kInvalidArgument;

    const auto offer = [&]<class Interface>() {
        using Route = std::conditional_t<std::is_base_of_v<Interface, Main>, Main, Interface>;
        if (!isIdOf<Interface>(*id))
            return false;
        self->addRef();
        *obj = static_cast<Interface*>(static_cast<Route*>(self));
        return true;
    };
    const bool found = (offer.template operator()<Main>() || ... || offer.template operator()<Others>());
    return found ? kResultOk : kNoInterface;
}

} // namespace Kestrova
