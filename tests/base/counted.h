// Counted objects whose counts and deaths a test can watch.
#pragma once

#include "base/object.h"
#include "base/ptr.h"

#include <functional>

namespace Kestrova {

template <class Object>
uint32_t referencesTo(const Object& object) {
    object->addRef();
    return object->release();
}

struct Counted : FObject {
    ~Counted() override {
        if (onDestruction)
            onDestruction();
    }

    std::function<void()> onDestruction;
    FPtr<Counted> child;
};

} // namespace Kestrova
