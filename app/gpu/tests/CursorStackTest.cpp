// The GPU widget's saved cursors.

#include "TestSupport.h"
#include "gpu/GPUWidget.h"

#include <gtest/gtest.h>

namespace {

using Vemra::GPU::GPUWidget;

// The GPU widget lives inside a window (Qt keeps a window's own-cursor flag set).
TEST(CursorStack, PopRestoresTheCursorOrItsAbsence)
{
    GpuTest::app();
    QWidget window;
    GPUWidget& widget = *new GPUWidget(&window);
    widget.PushCursor(); // no cursor of its own
    widget.SetCursor(Qt::CrossCursor);
    widget.PushCursor();
    widget.SetCursor(Qt::OpenHandCursor);

    widget.ApplySavedCursor();
    EXPECT_EQ(widget.cursor().shape(), Qt::CrossCursor);
    widget.SetCursor(Qt::OpenHandCursor);

    widget.PopCursor();
    EXPECT_EQ(widget.cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(widget.testAttribute(Qt::WA_SetCursor));

    widget.PopCursor();
    EXPECT_FALSE(widget.testAttribute(Qt::WA_SetCursor));
}

TEST(CursorStack, EmptyStackChangesNothing)
{
    GpuTest::app();
    GPUWidget widget;
    widget.SetCursor(Qt::WaitCursor);
    widget.PopCursor();
    widget.ApplySavedCursor();
    EXPECT_EQ(widget.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(widget.testAttribute(Qt::WA_SetCursor));
}

} // namespace
