// The new-size fields driven as the user does, with QTest: typing sizes, choosing units and
// resolutions, the ranges and option boxes that follow, and typed numbers outside a range.

#include "mainwindow/SizeFields.h"
#include "mainwindow/SizeSpinBox.h"

#include "engine/SizeUnits.h"

#include "GuiTestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the new-size fields through real widgets on a shown panel, mostly by key presses, and
// reads the results back from the widgets and from the SizeFields object that links them. A
// typical test gives the fields an image size and resolution, picks a unit, types a number, then
// compares width, height and scale. The image comes first because the ranges and the scale depend
// on its pixel size. Tests that set values from code instead of typing call scaleValueAdjust
// themselves before they look at the result.
class SizeFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layout is installed on the panel, so addWidget also makes the panel the parent of
        // the parentless widgets, and they are deleted together with it.
        auto* layout = new QVBoxLayout(&panel);
        for (QWidget* widget : std::initializer_list<QWidget*>{widgets.width, widgets.height, widgets.unit,
                                                               widgets.resolution, widgets.downSizeOptions,
                                                               widgets.upSizeOptions})
            layout->addWidget(widget);
        fields = new SizeFields(widgets, &panel);
        panel.show();
        // Typing needs a window that is really on screen. A fatal failure here keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    // Replaces the field's text by typing and finishes the entry with Return.
    void type(QDoubleSpinBox* box, const QString& text)
    {
        box->setFocus();
        // With the old text selected, the first key replaces it; otherwise the digits would be
        // added to the number already there.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Chooses the unit as the user does with the keyboard (the combo reports it as activated).
    void chooseUnit(int unit)
    {
        QComboBox* combo = widgets.unit;
        combo->setFocus();
        // The unit must be in the list: findData gives -1 for an unknown one, an index the arrow
        // keys never reach, and the loop would not end. If the unit is already current, no key is
        // sent and nothing is reported as activated.
        const int target = combo->findData(unit);
        while (combo->currentIndex() != target)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }

    // Declared before the panel and the widgets because members are built in this order and a
    // QWidget needs an existing QApplication.
    QApplication& application = GuiTest::application();
    QWidget panel;
    // The window's own size fields.
    SizeFieldWidgets widgets{new SizeSpinBox, new SizeSpinBox, new QComboBox,
                             new QComboBox,   new QGroupBox,   new QGroupBox};
    SizeFields* fields = nullptr;
};

TEST_F(SizeFieldsTest, TheListsAndFieldsStartAtOneHundredPercentAndSeventyTwoDpi)
{
    ASSERT_EQ(widgets.unit->count(), 5);
    const int codes[] = {sizeUnitPercent, sizeUnitPixels, sizeUnitInches, sizeUnitCentimetres, sizeUnitMillimetres};
    const char* names[] = {"percent", "pixels", "inches", "cm", "mm"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(widgets.unit->itemData(i).toInt(), codes[i]);
        EXPECT_EQ(widgets.unit->itemText(i), names[i]);
    }
    ASSERT_EQ(widgets.resolution->count(), 17);
    EXPECT_EQ(widgets.resolution->itemText(7), "300");
    EXPECT_EQ(widgets.resolution->itemData(16).toInt(), 3600);
    EXPECT_EQ(widgets.resolution->currentText(), "72");
    EXPECT_EQ(fields->unit(), sizeUnitPercent);
    EXPECT_EQ(fields->resolution(), 72);
    EXPECT_EQ(widgets.width->value(), 100);
    EXPECT_EQ(widgets.height->value(), 100);
    EXPECT_EQ(fields->scale(), 100);
    // isHidden asks for the box's own hidden state, so the answer does not depend on whether its
    // parent is on screen.
    EXPECT_TRUE(widgets.downSizeOptions->isHidden());
    EXPECT_TRUE(widgets.upSizeOptions->isHidden());
}

TEST_F(SizeFieldsTest, RangesFollowTheSourceTheUnitAndTheResolution)
{
    struct Case {
        QSize source;
        int unit;
        int resolution;
        double minimum;
        double maximum;
        int decimals;
    };
    // The longer side decides. 4000 pixels may grow eightfold to 32000, which at 300 dpi is 32000
    // / 300 * 25.4 = 2709.3 mm, cut to 2709. For 50000 pixels the end is 300000, so only 600
    // percent, whichever side is the long one. Without a usable source, invalid or 0 x 0, the ends
    // are those of a 1000 pixel side: 8000 pixels, or 677 mm at 300 dpi.
    const Case cases[] = {
        {{4000, 3000}, sizeUnitPercent, 300, 1, 800, 1},
        {{4000, 3000}, sizeUnitPixels, 300, 1, 32000, 0},
        {{4000, 3000}, sizeUnitMillimetres, 300, 0.1, 2709, 1},
        {{4000, 3000}, sizeUnitCentimetres, 300, 0.01, 270, 2},
        {{4000, 3000}, sizeUnitInches, 300, 0.01, 106, 2},
        {{50000, 1000}, sizeUnitPercent, 72, 1, 600, 1},
        {{50000, 1000}, sizeUnitPixels, 72, 1, 300000, 0},
        {{1000, 50000}, sizeUnitPercent, 72, 1, 600, 1},
        {{}, sizeUnitPixels, 72, 1, 8000, 0},
        {{0, 0}, sizeUnitPercent, 72, 1, 800, 1},
        {{0, 0}, sizeUnitMillimetres, 300, 0.1, 677, 1},
    };
    for (const Case& c : cases) {
        fields->setSizeRanges(c.unit, c.resolution, c.source);
        EXPECT_EQ(widgets.width->minimum(), c.minimum) << c.unit;
        EXPECT_EQ(widgets.width->maximum(), c.maximum) << c.unit;
        EXPECT_EQ(widgets.width->decimals(), c.decimals) << c.unit;
        EXPECT_EQ(widgets.height->maximum(), c.maximum) << c.unit;
    }
}

TEST_F(SizeFieldsTest, AnImageSetsTheRangesAndBringsItsResolutionToTheNearestListItem)
{
    struct Case {
        int imageResolution;
        QString shown;
    };
    // 123 lies midway between 96 and 150 and goes up; values beyond the list take its first or
    // last item. The 300 stays last because the checks after the loop start from it.
    const Case cases[] = {{10, "72"}, {96, "96"}, {100, "96"}, {123, "150"}, {5000, "3600"}, {300, "300"}};
    for (const Case& c : cases) {
        fields->setImage({4000, 3000}, c.imageResolution);
        EXPECT_EQ(widgets.resolution->currentText(), c.shown) << c.imageResolution;
    }
    EXPECT_EQ(widgets.width->maximum(), 800);
    // The list already stands at 300, so the same resolution gives false; 72 moves the list and
    // gives true.
    EXPECT_FALSE(fields->setImage({4000, 3000}, 300));
    EXPECT_TRUE(fields->setImage({4000, 3000}, 72));
}

TEST_F(SizeFieldsTest, TypedPercentMovesTheHeightAndShowsTheMatchingOptionBox)
{
    fields->setImage({4000, 3000}, 300);
    // In percent both fields carry the same number, so the height follows to 250 whatever the
    // proportions of the image.
    type(widgets.width, "250");
    EXPECT_EQ(widgets.height->value(), 250);
    EXPECT_EQ(fields->scale(), 250);
    EXPECT_TRUE(widgets.downSizeOptions->isHidden());
    EXPECT_FALSE(widgets.upSizeOptions->isHidden());

    type(widgets.height, "50");
    EXPECT_EQ(widgets.width->value(), 50);
    EXPECT_EQ(fields->scale(), 50);
    EXPECT_FALSE(widgets.downSizeOptions->isHidden());
    EXPECT_TRUE(widgets.upSizeOptions->isHidden());

    type(widgets.width, "100");
    EXPECT_TRUE(widgets.downSizeOptions->isHidden());
    EXPECT_TRUE(widgets.upSizeOptions->isHidden());
}

TEST_F(SizeFieldsTest, ANumberOutsideTheRangeGoesToTheNearerEndNeverToOtherDigits)
{
    fields->setImage({4000, 3000}, 300);
    const double lowest = widgets.width->minimum();
    const double highest = widgets.width->maximum();
    ASSERT_LT(highest, 9999) << "the long number must lie beyond the range";
    struct Case {
        const char* typed;
        double width;
    };
    const Case cases[] = {{"-5", lowest}, {"99999999", highest}, {"0", lowest}, {"250", 250}, {"0.5", lowest}};
    for (const Case& c : cases) {
        // Each case starts from 150, a value none of them expects, so a number left over from the
        // case before cannot pass for the right answer.
        type(widgets.width, "150");
        type(widgets.width, c.typed);
        EXPECT_EQ(widgets.width->value(), c.width) << c.typed;
        EXPECT_EQ(fields->scale(), c.width) << c.typed;
        EXPECT_EQ(widgets.height->value(), c.width) << c.typed;
    }
    // Pixels: the same at the field's own ends.
    chooseUnit(sizeUnitPixels);
    // For this source the ends in pixels are 1 and 32000.
    type(widgets.width, "-20");
    EXPECT_EQ(widgets.width->value(), widgets.width->minimum());
    type(widgets.width, "123456789");
    EXPECT_EQ(widgets.width->value(), widgets.width->maximum());
}

TEST_F(SizeFieldsTest, APercentThatGivesLessThanOnePixelBecomesOnePixel)
{
    fields->setImage({10, 5000}, 72);
    // 5 percent of 10 pixels is half a pixel, so the scale rises to 1 / 10 = 10 percent. The
    // narrow side decides, although the height would still have had 250 pixels.
    type(widgets.width, "5");
    EXPECT_DOUBLE_EQ(fields->scale(), 10);
    EXPECT_EQ(widgets.width->value(), 10);
    EXPECT_EQ(widgets.height->value(), 10);
    EXPECT_EQ(fields->lastScale(), 10);
}

TEST_F(SizeFieldsTest, AnOutputBeyondTheLimitIsBroughtBackToIt)
{
    fields->setImage({50000, 1000}, 72);
    chooseUnit(sizeUnitPixels);
    // The boxes would cut 400000 to their own maximum before the scale is worked out. Widening
    // them lets the number through, so the limit tested is the one in scaleValueAdjust: 400000 /
    // 50000 is 800 percent, brought back to 600, which makes 300000 x 6000.
    widgets.width->setMaximum(1e9);
    widgets.height->setMaximum(1e9);
    widgets.width->setValue(400000);
    fields->scaleValueAdjust();
    EXPECT_DOUBLE_EQ(fields->scale(), 600);
    EXPECT_EQ(widgets.width->value(), 300000);
    EXPECT_EQ(widgets.height->value(), 6000);
}

TEST_F(SizeFieldsTest, SwitchingUnitsKeepsTheScaleInForce)
{
    fields->setImage({1000, 500}, 72);
    type(widgets.width, "250");
    chooseUnit(sizeUnitPixels);
    EXPECT_EQ(widgets.width->value(), 2500);
    EXPECT_EQ(widgets.height->value(), 1250);
    EXPECT_EQ(fields->scale(), 250);

    chooseUnit(sizeUnitInches);
    // The field keeps two decimals: 2500 / 72 = 34.722 is shown as 34.72, which is 2499.84 pixels
    // or 249.984 percent. Hence the tolerances here, while back in percent the one decimal rounds
    // to exactly 250.
    EXPECT_NEAR(widgets.width->value(), 2500 / 72.0, 0.005);
    EXPECT_NEAR(fields->scale(), 250, 0.02);

    chooseUnit(sizeUnitPercent);
    EXPECT_EQ(widgets.width->value(), 250);
    EXPECT_EQ(widgets.height->value(), 250);
    EXPECT_EQ(fields->scale(), 250);
}

TEST_F(SizeFieldsTest, FieldsThatDisagreeBeyondTheUnitsToleranceAreRewrittenFromTheWidth)
{
    struct Case {
        int unit;
        double width;
        double height;
        double heightAfter;
    };
    // A square source, so the height should equal the width.
    const Case cases[] = {
        {sizeUnitMillimetres, 100, 100.1, 100.1},
        {sizeUnitMillimetres, 100, 100.2, 100},
        {sizeUnitCentimetres, 10, 10.01, 10.01},
        {sizeUnitCentimetres, 10, 10.02, 10},
        {sizeUnitPixels, 2000, 1999, 2000},
        {sizeUnitPercent, 200, 200.1, 200},
    };
    fields->setImage({1000, 1000}, 300);
    for (const Case& c : cases) {
        chooseUnit(c.unit);
        {
            // With signals blocked, setting one field cannot move the other, so the disagreement
            // lasts until scaleValueAdjust sees it. The blockers end with this scope, before that
            // call.
            const QSignalBlocker blockWidth(widgets.width);
            const QSignalBlocker blockHeight(widgets.height);
            widgets.width->setValue(c.width);
            widgets.height->setValue(c.height);
        }
        fields->scaleValueAdjust();
        EXPECT_EQ(widgets.width->value(), c.width) << c.unit << " " << c.height;
        EXPECT_EQ(widgets.height->value(), c.heightAfter) << c.unit << " " << c.height;
    }
}

TEST_F(SizeFieldsTest, ATypedResolutionOutOfRangeIsIgnoredAndAChosenOneIsClamped)
{
    fields->setImage({4000, 3000}, 300);
    chooseUnit(sizeUnitMillimetres);
    // 4000 pixels at 300 dpi are about 338.7 mm. This width has to survive every change of
    // resolution below; only the scale follows.
    const double millimetres = widgets.width->value();
    QLineEdit* editor = widgets.resolution->lineEdit();
    editor->setFocus();
    QSignalSpy finished(fields, &SizeFields::entryFinished);
    QSignalSpy options(fields, &SizeFields::optionChanged);
    editor->selectAll();
    // The list's completer proposes "150" after the "1"; the "0" makes it "10".
    QTest::keyClick(editor, Qt::Key_1);
    // What the proposed "150" reported is dropped, so the count below covers the "10" alone.
    finished.clear();
    QTest::keyClick(editor, Qt::Key_0);
    EXPECT_EQ(widgets.resolution->currentText(), "10");
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(widgets.width->value(), millimetres);

    // What the list sends when the entry is chosen.
    emit widgets.resolution->activated(widgets.resolution->currentIndex());
    EXPECT_EQ(widgets.resolution->currentText(), "16");
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(widgets.width->value(), millimetres) << "the width in millimetres stays";
    // 16 dpi is the lowest resolution accepted. The 32000 pixels allowed then measure about 50800
    // mm, while the unchanged 338.7 mm are only some 213 pixels, a scale near 5.3 percent.
    EXPECT_EQ(widgets.width->maximum(), std::trunc(32000 / (16 / 25.4)));
    EXPECT_NEAR(fields->scale(), millimetres * 16 / 25.4 / 4000 * 100, 1e-9);

    editor->selectAll();
    QTest::keyClicks(editor, "600");
    // The text passes through shorter numbers on the way to 600, and these may report as well, so
    // only a lower bound is checked.
    EXPECT_GE(finished.count(), 1);
    EXPECT_NEAR(fields->scale(), millimetres * 600 / 25.4 / 4000 * 100, 1e-9);
}

TEST_F(SizeFieldsTest, APresetSizeIsShownInItsUnitAndSetsTheLastScale)
{
    fields->setImage({4000, 3000}, 72);
    // The arguments are unit, resolution and width; the height comes from the image's proportions,
    // 210 * 3000 / 4000 = 157.5. The scale is 210 mm at 300 dpi, about 2480 pixels of 4000, or 62
    // percent.
    fields->applySize(sizeUnitMillimetres, 300, 210);
    fields->scaleValueAdjust();
    EXPECT_EQ(fields->unit(), sizeUnitMillimetres);
    EXPECT_EQ(widgets.resolution->currentText(), "300");
    EXPECT_EQ(widgets.width->value(), 210);
    EXPECT_EQ(widgets.height->value(), 157.5);
    EXPECT_NEAR(fields->lastScale(), 210 * 300 / 25.4 / 4000 * 100, 1e-9);
    EXPECT_NEAR(fields->scale(), fields->lastScale(), 1e-9);

    // 100 dpi is not in the list, so the nearest item, 96, is shown. A width in percent does not
    // depend on it.
    fields->applySize(sizeUnitPercent, 100, 400);
    fields->scaleValueAdjust();
    EXPECT_EQ(widgets.resolution->currentText(), "96");
    EXPECT_EQ(widgets.width->value(), 400);
    EXPECT_EQ(fields->scale(), 400);
}

TEST(SelectNearestResolution, TiesGoToTheLargerItem)
{
    // This test has no fixture, so it has to get the application itself before it builds a widget.
    GuiTest::application();
    QComboBox combo;
    for (int dpi : {72, 96, 150, 3600})
        combo.addItem(QString::number(dpi), dpi);
    // Pairs of value and expected index. 84 is 12 away from both 72 and 96 and takes 96, while 83
    // still takes 72; likewise 123 goes up to 150 and 122 down to 96.
    const std::pair<int, int> cases[] = {{10, 0}, {72, 0}, {84, 1}, {83, 0}, {100, 1},
                                         {123, 2}, {122, 1}, {3600, 3}, {5000, 3}};
    for (const auto& [value, index] : cases) {
        selectNearestResolution(&combo, value);
        EXPECT_EQ(combo.currentIndex(), index) << value;
    }
}

} // namespace
