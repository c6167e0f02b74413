// The colour dialog's swatches, cells, field and strip.

#include "ColourFixture.h"
#include "gui/color/DragAndDropColorExchange.h"
#include "gui/colorwidgets/ColorWidgets.h"
#include "gui/colorwidgets/ScreenColors.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

using GuiTest::sendMouse;
using Vemra::GUI::ColorExchange;
using Vemra::GUI::ColorCell;
using Vemra::GUI::ColorLuminancePicker;
using Vemra::GUI::ColorPicker;

using ColorWidgets = GuiTest::ColourFixture;

// The dialog's field: 222 x 222 with a one-pixel sunken panel, contents 220 x 220 at (1, 1).
struct Field {
    // The one-pixel panel takes one pixel from each edge, so the contents are side - 2 wide and
    // high: 220 for the default side, and a single pixel for side 3.
    Field(int side = 222)
    {
        // The frame has to be set along with the size, because the pixel positions in these tests
        // count from a contents rectangle that starts at (1, 1).
        picker.setFrameShape(QFrame::Panel);
        picker.setFrameShadow(QFrame::Sunken);
        picker.setFixedSize(side, side);
    }
    ColorPicker picker;
};

TEST_F(ColorWidgets, FieldClampsItsMarker)
{
    Field field;
    // One number lies below its range and the other above, so both ends of the clamping are
    // covered: -5 is kept as hue 0 and 300 as saturation 255.
    field.picker.setColor(-5, 300);
    EXPECT_EQ(field.picker.hue(), 0);
    EXPECT_EQ(field.picker.saturation(), 255);
}

TEST_F(ColorWidgets, FieldPressesMapCornersToHueAndSaturation)
{
    Field field;
    ASSERT_EQ(field.picker.contentsRect(), QRect(1, 1, 220, 220));
    QSignalSpy picks(&field.picker, &ColorPicker::newCol);
    // Hue grows to the right and saturation falls downwards. The point (110, 110) is offset 109 in
    // a field whose last offset is 219: 109 * 360 / 219 gives 179 and 255 - 109 * 255 / 219 gives
    // 129 in whole numbers. The last column would come to 360, which is no valid hue, so 359 is
    // expected there.
    const std::tuple<QPoint, int, int> presses[] = {
        {QPoint(1, 1), 0, 255}, {QPoint(220, 220), 359, 0}, {QPoint(110, 110), 179, 129}};
    for (const auto& [at, hue, saturation] : presses) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        // Emptied for each point, so that the size check below counts the signals of this press
        // alone.
        picks.clear();
        QTest::mousePress(&field.picker, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(picks.size(), 1);
        EXPECT_EQ(picks.at(0).at(0).toInt(), hue);
        EXPECT_EQ(picks.at(0).at(1).toInt(), saturation);
        // The signal is not enough: the press must also move the field's own marker.
        EXPECT_EQ(field.picker.hue(), hue);
        QTest::mouseRelease(&field.picker, Qt::LeftButton, Qt::NoModifier, at);
    }
}

TEST_F(ColorWidgets, FieldPictureShowsHsvAtValue200)
{
    Field field;
    field.picker.show();
    const QImage picture = field.picker.field().toImage();
    ASSERT_EQ(picture.size(), QSize(220, 220));
    EXPECT_EQ(picture.pixel(0, 0), QColor::fromHsv(0, 255, 200).rgb());
    // 73 * 360 / 219 is exactly 120, so this pixel has no rounding in it. It lies in the top row,
    // where saturation is full; the bottom row checked next has saturation 0 and is therefore a
    // plain gray of value 200.
    EXPECT_EQ(picture.pixel(73, 0), QColor::fromHsv(73 * 360 / 219, 255, 200).rgb());
    EXPECT_EQ(picture.pixel(0, 219), QColor::fromHsv(0, 0, 200).rgb());
}

TEST_F(ColorWidgets, AOnePixelFieldMapsEveryPointToTheStart)
{
    // With one pixel of contents the last offset is 0, so a mapping that divides by it has nothing
    // to divide by. Press and picture must both fall back to hue 0 and saturation 255.
    Field field(3);
    field.picker.show();
    ASSERT_EQ(field.picker.contentsRect().size(), QSize(1, 1));
    QSignalSpy picks(&field.picker, &ColorPicker::newCol);
    QTest::mousePress(&field.picker, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks.at(0).at(0).toInt(), 0);
    EXPECT_EQ(picks.at(0).at(1).toInt(), 255);
    EXPECT_EQ(field.picker.field().toImage().pixel(0, 0), QColor::fromHsv(0, 255, 200).rgb());
}

TEST_F(ColorWidgets, StripPressesMapRowsToValues)
{
    ColorLuminancePicker strip;
    // The picture in a strip of this height is 220 rows high, which leaves 4 pixels above and
    // below. Row 4 therefore stands for 255 and row 223 for 0.
    strip.setFixedSize(20, 228);
    strip.setColor(10, 20, 255);
    // Attached after setColor(), so the signal list holds nothing from the preparation.
    QSignalSpy values(&strip, &ColorLuminancePicker::newHsv);

    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 4));
    EXPECT_TRUE(values.isEmpty()) << "the value already is 255";
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 223));
    ASSERT_EQ(values.size(), 1);
    // Hue and saturation come out as they were set; the press changes the value alone.
    EXPECT_EQ(values.at(0), (QVariantList{10, 20, 0}));
    // Below the strip the raw value is -19: stored as 0, and every press reports again.
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 240));
    // Row 240 is offset 236, and 255 - 236 * 255 / 219 gives -19 in whole numbers. That differs
    // from the stored 0 each time, so the two presses add two signals to the earlier one.
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 240));
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(strip.value(), 0);
}

TEST_F(ColorWidgets, StripPictureRunsFromFullValueToBlack)
{
    ColorLuminancePicker strip;
    strip.setFixedSize(20, 228);
    // The value 40 must not show in the picture: the column runs from 255 down to 0 for the given
    // hue and saturation, whatever the current value is.
    strip.setColor(120, 255, 40);
    strip.show();
    // strip() can still be null right after show(), so the test lets events run until the picture
    // exists before it uses the pointer.
    ASSERT_TRUE(GuiTest::spinUntil([&] { return strip.strip() != nullptr; }));
    const QImage picture = strip.strip()->toImage();
    ASSERT_EQ(picture.size(), QSize(13, 220));
    EXPECT_EQ(picture.pixel(6, 0), QColor::fromHsv(120, 255, 255).rgb());
    EXPECT_EQ(picture.pixel(6, 219), QColor::fromHsv(120, 255, 0).rgb());
}

TEST_F(ColorWidgets, ATooShortStripGivesFullValue)
{
    ColorLuminancePicker strip;
    // Nine pixels less the two margins of 4 leave one row, so the last offset is 0 and cannot
    // serve as a divisor. The value starts at 100 to make the jump to 255 a change that is
    // reported.
    strip.setFixedSize(20, 9);
    strip.setColor(0, 0, 100);
    QSignalSpy values(&strip, &ColorLuminancePicker::newHsv);
    QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(strip.value(), 255);
    strip.show();
    // Painting has to cope with the single row as well, not just the mouse handling.
    EXPECT_TRUE(GuiTest::spinUntil([&] { return strip.strip() != nullptr; }));
}

TEST_F(ColorWidgets, StripTakesHueAndSaturationFromTheField)
{
    ColorLuminancePicker strip;
    strip.setColor(0, 0, 77);
    QSignalSpy values(&strip, &ColorLuminancePicker::newHsv);
    // The form with two arguments leaves the value at 77 and reports the combined colour, unlike a
    // press that yields the value already held.
    strip.setColor(200, 150);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.at(0), (QVariantList{200, 150, 77}));
}

TEST_F(ColorWidgets, CellsClearOnARightPressAndReportALeftClick)
{
    ColorCell cell;
    cell.color = ColorExchange(QColor(10, 20, 30));
    QSignalSpy selected(&cell, &ColorCell::colorSelected);
    QSignalSpy active(&cell, &ColorCell::activeCell);

    // A right press empties the cell to white without a signal, so an owner that listens to these
    // two signals does not hear of it.
    QTest::mousePress(&cell, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(cell.color.toQColor({}), QColor(Qt::white));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_TRUE(active.isEmpty());

    // The right press has overwritten the colour, so it is set again before the left click.
    cell.color = ColorExchange(QColor(10, 20, 30));
    QTest::mousePress(&cell, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A left click is reported in two stages: the press makes the cell active, and the colour goes
    // out at the release.
    EXPECT_EQ(active.size(), 1);
    EXPECT_TRUE(selected.isEmpty());
    QTest::mouseRelease(&cell, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<ColorExchange>().toQColor({}), QColor(10, 20, 30));
}

TEST_F(ColorWidgets, CellsTakeDroppedColoursAndRefuseOtherData)
{
    ColorCell cell;
    QMimeData text;
    text.setText(QStringLiteral("red"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Accepted beforehand, so that a false result below can only come from the cell's own refusal.
    refused.setAccepted(true);
    QApplication::sendEvent(&cell, &refused);
    EXPECT_FALSE(refused.isAccepted());

    Vemra::GUI::DragAndDropColorExchange carried(ColorExchange(QColor(1, 2, 3)));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cell, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cell, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(cell.color.toQColor({}), QColor(1, 2, 3));

    // Sent without a drag enter, which the cell would have refused: the drop itself must also
    // leave the colour alone when the data holds none.
    QDropEvent plain(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cell, &plain);
    EXPECT_EQ(cell.color.toQColor({}), QColor(1, 2, 3));
}

TEST_F(ColorWidgets, SwatchesPaintTheirColourForTheScreen)
{
    Vemra::GUI::ColorLabel label;
    label.resize(20, 20);
    label.color = ColorExchange(QColor(200, 30, 60));
    // grab() paints the label without showing it, and the middle of the 20 x 20 square is compared
    // with the colour converted for the screen.
    EXPECT_EQ(label.grab().toImage().pixelColor(10, 10), Vemra::GUI::displayColor(&label, label.color));
    EXPECT_EQ(Vemra::GUI::displayColor(&label, label.color), QColor(200, 30, 60)) << "the screen shows sRGB";
}

TEST_F(ColorWidgets, LabelsOfferTheirColourOnADoubleClick)
{
    Vemra::GUI::ColorLabel label;
    label.color = ColorExchange(QColor(9, 8, 7));
    QSignalSpy offered(&label, &Vemra::GUI::ColorLabel::takeMyColor);
    QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The simulated double click contains ordinary presses and releases too; they must not offer
    // the colour a second time.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.at(0).at(0).value<ColorExchange>().toQColor({}), QColor(9, 8, 7));
}

} // namespace
