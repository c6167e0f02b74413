// Where the pointer read-out floats: beside the pointer, kept inside the screen's available
// area, flipped below the pointer when pushed off the right edge.

#include "dataview/MouseInfoPanel.h"

#include <gtest/gtest.h>

namespace {

using Vemra::DataView::place_info_panel;

TEST(InfoPanelPlacement, StaysInsideTheAvailableArea)
{
    struct Case {
        const char* what;
        QPoint pointer;
        int offset;
        QRect available;
        QPoint corner;
    };
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(80, 40);
    const Case cases[] = {
        {"right of the pointer, bottom 5 below it", {500, 500}, -10, screen, {510, 465}},
        {"a positive offset goes below", {500, 500}, 10, screen, {510, 510}},
        {"right edge: moved left and flipped below", {1900, 500}, -10, screen, {1838, 505}},
        {"right edge without room below: not flipped", {1900, 1070}, -10, screen, {1838, 1035}},
        {"top edge: pushed down 2 inside", {500, 10}, -10, screen, {510, 2}},
        {"a menu bar: the available area bounds it", {500, 30}, -10, QRect(0, 25, 1920, 1000), {510, 27}},
        {"left edge of a second screen", {1910, 300}, 10, QRect(1920, 0, 1280, 1024), {1922, 310}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(place_info_panel(c.pointer, c.offset, size, c.available), c.corner) << c.what;
}

} // namespace
