/*
 * Checks where a new element enters a paint list that is sorted by layer. Elements are short
 * strings, and a helper inserts each one at the index the code under test returns, so whole lists
 * can be compared.
 */
#include "gpu/PaintOrder.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vemra::GPU;

namespace {

// Elements are named by their draw mode and a letter; the layer of modes 3 to 6 is 3.
int layerOf(const std::string& e)
{
    // The first character is the mode digit, so "5a" has mode 5 and layer 3, while "8e" keeps
    // layer 8.
    const int mode = e[0] - '0';
    return mode >= 3 && mode <= 6 ? 3 : mode;
}

std::vector<std::string> connect(std::vector<std::string> list, const std::string& e, bool above,
                                 const std::string* relativeTo = nullptr)
{
    // Without a relative element the predicate matches nothing. The list is taken by value, so the
    // caller's list stays as it was.
    list.insert(list.begin() + std::ptrdiff_t(insertionIndex(list, layerOf(e), above, layerOf,
                                                           [&](const std::string& x) { return relativeTo && x == *relativeTo; })), e);
    return list;
}

} // namespace

TEST(PaintOrder, ConnectedAboveItemsPaintByLayerThenInOrder)
{
    std::vector<std::string> list;
    for (const char* e : {"5a", "3b", "0c", "4d"})
        list = connect(list, e, true);
    EXPECT_EQ(list, (std::vector<std::string>{"0c", "5a", "3b", "4d"}));
    // Layer wins over direction: "8e" is connected below but still ends last, while "0f" goes in
    // front of "0c", the start of its own layer.
    list = connect(list, "8e", false);
    list = connect(list, "0f", false);
    EXPECT_EQ(list, (std::vector<std::string>{"0f", "0c", "5a", "3b", "4d", "8e"}));
}

TEST(PaintOrder, RelativeToPlacesNextToItOrAtTheNearEndOfTheRun)
{
    const std::vector<std::string> list{"0a", "0b", "3c", "3d", "8e"};
    struct Case {
        const char* element;
        bool above;
        std::string relativeTo;
        std::vector<std::string> expected;
    };
    for (const Case& c : {
             Case{"3x", false, "3d", {"0a", "0b", "3c", "3x", "3d", "8e"}},
             Case{"3x", true, "3c", {"0a", "0b", "3c", "3x", "3d", "8e"}},
             // Another layer: the end of the own run nearer to it.
             Case{"3x", true, "0a", {"0a", "0b", "3x", "3c", "3d", "8e"}},
             Case{"3x", false, "8e", {"0a", "0b", "3c", "3d", "3x", "8e"}},
             // Not in the list: as without it.
             Case{"3x", false, "9z", {"0a", "0b", "3x", "3c", "3d", "8e"}},
         }) {
        // Every case starts from the same list, since connect() returns a changed copy.
        EXPECT_EQ(connect(list, c.element, c.above, &c.relativeTo), c.expected) << c.relativeTo;
    }
}
