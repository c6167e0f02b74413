#pragma once
// Where a new element goes in a list kept sorted by an order value (an item's layer, a
// decoration's z-order); lower values paint first.
//
// Next to `relativeTo` when it has the same value (after it with above, else before it); at
// the end of the run of equal values nearer to `relativeTo` when it has another value; without
// `relativeTo`, after the run with above, else before it. isRelativeTo(element) picks
// `relativeTo`; without one it is false for all.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vemra::GPU {

template <typename T, typename OrderOf, typename IsRelative>
std::size_t insertionIndex(const std::vector<T>& list, int value, bool above, OrderOf orderOf, IsRelative isRelativeTo)
{
    const auto runStart = std::find_if(list.begin(), list.end(), [&](const T& e) { return orderOf(e) >= value; });
    const auto runEnd = std::find_if(list.begin(), list.end(), [&](const T& e) { return orderOf(e) > value; });
    const auto found = std::find_if(list.begin(), list.end(), isRelativeTo);
    if (found == list.end())
        return std::size_t((above ? runEnd : runStart) - list.begin());
    const int relativeValue = orderOf(*found);
    if (relativeValue == value)
        return std::size_t(found - list.begin()) + (above ? 1 : 0);
    return std::size_t((relativeValue > value ? runEnd : runStart) - list.begin());
}

} // namespace Vemra::GPU
