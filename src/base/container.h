// What every container offers. None has a lock: its owner guards it.
#pragma once

#include <cstdint>
#include <memory>

namespace Kestrova {

/// A position in a container, which it must not outlive. Where there is no element, it answers the
/// container's empty value and does not move.
template <class T>
class FIterator {
public:
    virtual ~FIterator() = default;

    virtual bool done() const = 0;
    /// These two answer the current element and then step.
    virtual T& next() = 0;
    virtual T& previous() = 0;
    virtual T& current() const = 0;
    virtual void first() = 0;
    virtual void last() = 0;
};

/// A sequence of elements that `==` compares. A change that cannot be made answers false, and reading
/// an element that is not there answers the empty value, a `T{}` that callers must not write to.
template <class T>
class FContainer {
public:
    virtual ~FContainer() = default;

    /// A new, empty container of the same kind.
    virtual std::unique_ptr<FContainer> newInstance() const = 0;

    virtual int32_t count() const = 0;
    virtual bool isEmpty() const { return count() == 0; }
    virtual int32_t capacity() const = 0;

    virtual bool add(const T& item) = 0;
    /// Removes the first element equal to the iterator's current one. The iterator stays where it is.
    virtual bool removeAtIterator(FIterator<T>& position) = 0;
    /// Removes the first equal element only.
    virtual bool remove(const T& item) = 0;
    virtual bool removeAt(int32_t index) = 0;
    virtual void removeAll() = 0;

    virtual T& at(int32_t index) const {
        T* const element = findFirst([&index](const T&) { return index-- == 0; });
        return element ? *element : emptyValue;
    }
    /// The first equal element.
    virtual T& lookup(const T& item) const {
        T* const element = findFirst([&item](const T& candidate) { return candidate == item; });
        return element ? *element : emptyValue;
    }
    virtual bool contains(const T& item) const { return &lookup(item) != &emptyValue; }
    virtual int32_t countOccurrences(const T& item) const {
        int32_t occurrences = 0;
        for (const auto position = newIterator(); !position->done();)
            occurrences += position->next() == item;
        return occurrences;
    }

    /// An iterator at the first element. It is allocated, so it is not for audio threads.
    virtual std::unique_ptr<FIterator<T>> newIterator() const = 0;

    /// Adds the elements that `other`, which may be this container, has now. Stops with false at the
    /// first that is refused.
    bool addAll(const FContainer& other) { return addFrom(other, true); }
    /// The same, but goes on after a refusal.
    void addEach(const FContainer& other) { addFrom(other, false); }

protected:
    mutable T emptyValue{};

private:
    template <class Predicate>
    T* findFirst(Predicate matches) const {
        for (const auto position = newIterator(); !position->done();)
            if (T& element = position->next(); matches(element))
                return &element;
        return nullptr;
    }

    bool addFrom(const FContainer& other, bool stopWhenRefused) {
        const auto position = other.newIterator();
        for (int32_t left = other.count(); left > 0; --left)
            if (!add(position->next()) && stopWhenRefused)
                return false;
        return true;
    }
};

} // namespace Kestrova
