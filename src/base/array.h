// The growable array behind every list of the library, mostly as `FArray<FPtr<T>>`.
#pragma once

#include "base/container.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

namespace Kestrova {

/// The storage of an array, and all that can be done with it.
///
/// Only growing allocates, and when that throws the array is unchanged. Slots beyond the last element
/// hold `T{}`, so an array of counted pointers holds exactly one reference per element.
template <class T>
class FArrayBase : public FContainer<T> {
public:
    /// Besides a positive step, `growBy` may be one of these.
    static constexpr int32_t kGrowByDoubling = -1;
    static constexpr int32_t kNeverGrow = 0;
    static constexpr int32_t kDefaultGrowBy = 10;

    /// The position of a range-for, which allocates nothing. It is an index: the loop's body may add
    /// and remove, which changes the elements that follow but never leads out of the array.
    template <class Element>
    struct Cursor {
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        const FArrayBase* array = nullptr;
        int32_t index = 0;

        Element& operator*() const { return array->items[index]; }
        Element* operator->() const { return &**this; }
        Cursor& operator++() {
            ++index;
            return *this;
        }
        Cursor operator++(int) { return {array, index++}; }
        bool operator==(const Cursor&) const = default;
        bool operator==(std::default_sentinel_t) const { return index >= array->used; }
    };

    Cursor<T> begin() { return {this}; }
    Cursor<const T> begin() const { return {this}; }
    std::default_sentinel_t end() const { return {}; }

    int32_t count() const final { return used; }
    bool isEmpty() const final { return used == 0; }
    int32_t capacity() const final { return allocated; }
    virtual int32_t total() const = 0;
    /// The index of the first equal element, or -1.
    virtual int32_t indexOf(const T& item) const = 0;

    T& at(int32_t index) const final { return holds(index) ? items[index] : this->emptyValue; }
    T& lookup(const T& item) const final { return at(indexOf(item)); }
    bool contains(const T& item) const final { return indexOf(item) >= 0; }
    int32_t countOccurrences(const T& item) const final {
        return static_cast<int32_t>(std::count(items.get(), items.get() + used, item));
    }

    bool add(const T& item) final { return insertAt(total(), item); }

    /// An `index` of `count()` appends. The item is taken by value, as it may be one of our own.
    bool insertAt(int32_t index, T item) {
        if (index < 0 || index > used || (used == allocated && !grow()))
            return false;
        std::move_backward(items.get() + index, items.get() + used, items.get() + used + 1);
        items[index] = std::move(item);
        ++used;
        return true;
    }

    bool removeAtIterator(FIterator<T>& position) final { return remove(position.current()); }
    bool remove(const T& item) final { return removeAt(indexOf(item)); }

    bool removeAt(int32_t index) final {
        if (!holds(index))
            return false;
        // Ends last, so that a destructor it sets off finds the array in order.
        [[maybe_unused]] const T removed = std::move(items[index]);
        std::move(items.get() + index + 1, items.get() + used, items.get() + index);
        items[--used] = T{};
        return true;
    }

    /// Keeps the storage.
    void removeAll() final {
        for (T& element : *this)
            element = T{};
        used = 0;
    }

    /// Sets the capacity, dropping the elements that no longer fit. A negative one throws.
    bool resize(int32_t newCapacity) {
        if (newCapacity < 0)
            throw std::bad_array_new_length();
        auto storage = newCapacity > 0 ? std::make_unique<T[]>(newCapacity) : nullptr;
        used = std::min(used, newCapacity);
        std::move(items.get(), items.get() + used, storage.get());
        items.swap(storage);
        allocated = newCapacity;
        return true;
    }

protected:
    FArrayBase(int32_t initialCapacity, int32_t growBy) : growBy(growBy) {
        if (initialCapacity > 0)
            resize(initialCapacity);
    }

    FArrayBase(const FArrayBase& other) : FArrayBase(other.allocated, other.growBy) {
        std::copy_n(other.items.get(), other.used, items.get());
        used = other.used;
    }

    void swap(FArrayBase& other) noexcept {
        std::swap(growBy, other.growBy);
        std::swap(allocated, other.allocated);
        std::swap(used, other.used);
        std::swap(items, other.items);
    }

private:
    bool holds(int32_t index) const { return index >= 0 && index < used; }

    bool grow() {
        const int32_t step = growBy != kGrowByDoubling ? growBy : allocated > 0 ? allocated : kDefaultGrowBy;
        if (step <= 0)
            return false;
        if (step > INT32_MAX - allocated)
            throw std::bad_array_new_length();
        return resize(allocated + step);
    }

    int32_t growBy;
    int32_t allocated = 0;
    int32_t used = 0;
    std::unique_ptr<T[]> items;
};

/// Walks an array by index, so it stays usable while elements come and go.
template <class T>
class FArrayIterator final : public FIterator<T> {
public:
    explicit FArrayIterator(const FArrayBase<T>& array) : container(&array) {}

    bool done() const override { return index < 0 || index >= container->count(); }
    T& next() override { return container->at(done() ? index : index++); }
    T& previous() override { return container->at(done() ? index : index--); }
    T& current() const override { return container->at(index); }
    void first() override { index = 0; }
    void last() override { index = container->count() - 1; }

private:
    const FArrayBase<T>* container;
    int32_t index = 0;
};

/// A copy has the same capacity and growth, and elements of its own. A move leaves an empty array.
template <class T>
class FArray : public FArrayBase<T> {
public:
    FArray() : FArray(0) {}
    explicit FArray(int32_t initialCapacity, int32_t growBy = FArrayBase<T>::kDefaultGrowBy)
        : FArrayBase<T>(initialCapacity, growBy) {}
    FArray(const FArray&) = default;
    FArray(FArray&& other) noexcept : FArray() { this->swap(other); }
    FArray& operator=(FArray other) noexcept {
        this->swap(other);
        return *this;
    }

    std::unique_ptr<FContainer<T>> newInstance() const override { return std::make_unique<FArray>(); }
    std::unique_ptr<FIterator<T>> newIterator() const final {
        return std::make_unique<FArrayIterator<T>>(*this);
    }

    int32_t total() const final { return this->count(); }
    int32_t indexOf(const T& item) const final {
        for (int32_t index = 0; index < this->count(); ++index)
            if (this->at(index) == item)
                return index;
        return -1;
    }
};

} // namespace Kestrova
