#include "base/array.h"

#include "base/counted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kestrova {
namespace {

using Numbers = std::vector<int>;

FArray<int> arrayOf(const Numbers& numbers, int32_t capacity = 0, int32_t growBy = 10) {
    FArray<int> array(capacity, growBy);
    for (const int number : numbers)
        array.add(number);
    return array;
}

template <class T>
std::vector<T> contents(const FArray<T>& array) {
    std::vector<T> elements;
    std::ranges::copy(array, std::back_inserter(elements));
    return elements;
}

TEST(Array, GrowsAsItWasTold) {
    const struct {
        int32_t initialCapacity, growBy;
        Numbers capacities; ///< Those that it passes through while 25 elements are offered.
    } cases[] = {{0, 10, {10, 20, 30}},
                 {-3, 10, {10, 20, 30}},
                 {4, 15, {4, 19, 34}},
                 {0, -1, {10, 20, 40}},
                 {7, -1, {7, 14, 28}},
                 {3, 0, {3}},
                 {0, 0, {}},
                 {3, -2, {3}}};
    for (const auto& [initialCapacity, growBy, expected] : cases) {
        FArray<int> array(initialCapacity, growBy);
        Numbers capacities, added;
        for (int number = 1; number <= 25 && array.add(number); ++number) {
            added.push_back(number);
            if (capacities.empty() || capacities.back() != array.capacity())
                capacities.push_back(array.capacity());
        }
        EXPECT_EQ(capacities, expected) << initialCapacity << ", " << growBy;
        EXPECT_EQ(contents(array), added);
    }
}

TEST(Array, ASizeThatCannotExistThrowsAndChangesNothing) {
    FArray<int> array = arrayOf({1}, 1, INT32_MAX);
    EXPECT_THROW(array.add(2), std::bad_alloc);
    EXPECT_THROW(array.resize(-1), std::bad_alloc);
    EXPECT_EQ(contents(array), Numbers{1});
    EXPECT_EQ(array.capacity(), 1);
}

TEST(Array, InsertsAndRemovesInsideItsRangeOnly) {
    FArray<int> array = arrayOf({1, 2, 1});
    EXPECT_FALSE(array.insertAt(-1, 9) || array.insertAt(4, 9));
    EXPECT_FALSE(array.removeAt(-1) || array.removeAt(3) || array.remove(9));

    EXPECT_TRUE(array.insertAt(3, 4) && array.insertAt(0, 5) && array.insertAt(2, 6));
    EXPECT_EQ(contents(array), (Numbers{5, 1, 6, 2, 1, 4}));
    EXPECT_TRUE(array.remove(1) && array.removeAt(4) && array.removeAt(0));
    EXPECT_EQ(contents(array), (Numbers{6, 2, 1}));

    array.removeAll();
    EXPECT_TRUE(array.isEmpty());
    EXPECT_EQ(array.capacity(), 10);
}

TEST(Array, FindsTheFirstEqualElementOrTheEmptyValue) {
    const FArray<int> array = arrayOf({7, 8, 7});
    const int* const empty = &array.at(-1);
    EXPECT_EQ(*empty, 0);
    const struct { int wanted, index, occurrences; } cases[] = {{7, 0, 2}, {8, 1, 1}, {0, -1, 0}};
    for (const auto& [wanted, index, occurrences] : cases) {
        EXPECT_EQ(array.indexOf(wanted), index);
        // The array's direct forms, and beside each the walking form that any container inherits.
        EXPECT_EQ(&array.lookup(wanted), &array.at(index));
        EXPECT_EQ(&array.FContainer::lookup(wanted), &array.FContainer::at(index));
        EXPECT_EQ(array.contains(wanted), index >= 0);
        EXPECT_EQ(array.FContainer::contains(wanted), index >= 0);
        EXPECT_EQ(array.countOccurrences(wanted), occurrences);
        EXPECT_EQ(array.FContainer::countOccurrences(wanted), occurrences);
    }
    EXPECT_EQ(&array.at(3), empty);
    EXPECT_EQ(&array.FContainer::at(3), empty);
}

TEST(Array, ItsOwnElementsSurviveGrowthAndShifting) {
    const std::string a(40, 'a'), b(40, 'b');
    FArray<std::string> array(0, 1);
    array.add(a);
    array.add(b);
    EXPECT_TRUE(array.add(array.at(0)));
    array.resize(4);
    EXPECT_TRUE(array.insertAt(0, array.at(1)));
    EXPECT_TRUE(array.addAll(array));
    EXPECT_EQ(contents(array), (std::vector{b, a, b, a, b, a, b, a}));
}

TEST(Array, AddAllReportsARefusal) {
    FArray<int> bounded = arrayOf({1}, 4, FArray<int>::kNeverGrow);
    EXPECT_TRUE(bounded.addAll(*bounded.newInstance()));
    bounded.addEach(arrayOf({2, 3}));
    EXPECT_FALSE(bounded.addAll(arrayOf({4, 5})));
    EXPECT_EQ(contents(bounded), (Numbers{1, 2, 3, 4}));
}

TEST(Array, HoldsOneReferencePerElement) {
    const FPtr<Counted> object = makeOwned<Counted>();
    const auto held = [&] { return referencesTo(object) - 1; };
    {
        FArray<FPtr<Counted>> array;
        for (int count = 0; count < 12; ++count)
            array.insertAt(0, object);
        EXPECT_EQ(held(), 12u);
        array.removeAt(11);
        array.remove(array.at(5));
        EXPECT_EQ(held(), 10u);
        array.resize(4);
        EXPECT_EQ(held(), 4u);

        FArray<FPtr<Counted>> copy = array;
        EXPECT_EQ(held(), 8u);
        array.removeAll();
        EXPECT_EQ(held(), 4u);
        array = copy;
        copy.resize(0);
        EXPECT_EQ(held(), 4u);
    }
    EXPECT_EQ(held(), 0u);
}

TEST(Array, IsInOrderWhenARemovedObjectDies) {
    FArray<FPtr<Counted>> array;
    array.add(makeOwned<Counted>());
    array.add(makeOwned<Counted>());
    const std::vector remaining{array.at(1)};
    std::vector<FPtr<Counted>> seen;
    array.at(0)->onDestruction = [&] { seen = contents(array); };
    array.removeAt(0);
    EXPECT_EQ(seen, remaining);
}

TEST(Array, IteratorsWalkBothWaysAndStopAtTheEnds) {
    FArray<int> array = arrayOf({1, 2});
    const auto position = array.newIterator();
    EXPECT_EQ((Numbers{position->next(), position->next(), position->next()}), (Numbers{1, 2, 0}));
    EXPECT_TRUE(position->done());
    array.add(3);
    EXPECT_EQ(position->current(), 3) << "it has moved beyond the end";

    position->first();
    EXPECT_TRUE(array.removeAtIterator(*position));
    EXPECT_EQ(position->current(), 2);
    position->last();
    EXPECT_EQ((Numbers{position->previous(), position->previous(), position->next()}), (Numbers{3, 2, 0}));
    EXPECT_TRUE(position->done());
}

TEST(Array, ARangeForStaysInsideWhileTheArrayChanges) {
    FArray<int> array = arrayOf({1, 2}, 2);
    Numbers seen;
    for (const int number : array) {
        seen.push_back(number);
        if (number == 1)
            array.addAll(arrayOf({3, 4}));
        if (number == 3)
            array.resize(0);
    }
    EXPECT_EQ(seen, (Numbers{1, 2, 3}));
}

} // namespace
} // namespace Kestrova
