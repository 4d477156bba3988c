#pragma once

#include <cstdint>
#include <cstring>

namespace Kestrova {

/// A stack of unused elements, each of which holds the address of the next. It owns none of them and
/// has no lock.
class FreeList {
public:
    /// An element must have room for the link, but need not be aligned for it.
    static constexpr uint32_t kSmallestElement = sizeof(void*);

    /// Takes on a chain that was linked before, by its first element.
    explicit FreeList(void* first = nullptr) : head(first) {}

    void* first() const { return head; }

    void push(void* element) {
        std::memcpy(element, &head, sizeof head);
        head = element;
    }

    /// The element pushed last, or null.
    void* pop() {
        void* const element = head;
        if (element)
            std::memcpy(&head, element, sizeof head);
        return element;
    }

private:
    void* head;
};

} // namespace Kestrova
