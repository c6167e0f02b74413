// The automatic scale and the screen's limit, installing a skin with its factor, and
// rescaling widget trees without drift.

#include "StyleTestSupport.h"
#include "style/classic/VemraStyle.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include <cmath>
#include <limits>

namespace {

using namespace Vemra::Style;

using StyleTest::StyleFixture;

// The tests give the style code a made-up screen and check the factors that follow from it: the
// limit, the automatic factor, the one an install settles on and those a combo box offers. The
// others scale widgets and layouts and read the sizes back. Two pieces of state outlive a call:
// the automatic factor, which useScreen() forgets, and the base sizes that the first scaling
// stores as properties on the objects, from which later scalings start.
class UiScale : public StyleFixture {};

TEST_F(UiScale, LimitsTheFactorByTheVirtualDesktop)
{
    // The limit moves in steps, so 1280 x 800 and 1440 x 900 share 1.5. The last two sizes test
    // the ends: 640 x 480 does not go below 1.0, nor 7680 x 4320 above 3.0.
    const std::pair<QSize, double> cases[] = {
        {{800, 600}, 1.0},   {{1024, 768}, 1.25},  {{1280, 800}, 1.5},   {{1440, 900}, 1.5},
        {{1680, 1050}, 1.75}, {{1920, 1080}, 2.0}, {{1920, 1200}, 2.0},  {{2560, 1440}, 3.0},
        {{2880, 1800}, 3.0}, {{3840, 2160}, 3.0},  {{640, 480}, 1.0},    {{7680, 4320}, 3.0},
    };
    for (const auto& [size, limit] : cases) {
        useScreen(size, 96);
        // Comparing doubles exactly is sound here because multiples of a quarter have an exact
        // binary form.
        EXPECT_EQ(screenScaleLimit(), limit) << size.width() << "x" << size.height();
    }
}

TEST_F(UiScale, DerivesTheAutomaticFactorFromTheLogicalDpiOver96)
{
    // 144 / 96 gives 1.5 directly. 72 / 96 is 0.75 and is raised to 1.0, while 192 / 96 on a 1024
    // x 768 screen is 2.0 and is cut to that screen's 1.25. Values in between land on an offered
    // step: 130 / 96 is about 1.35 and becomes 1.25, 168.9 / 96 is about 1.76 and becomes 1.75.
    const std::tuple<QSize, double, double> cases[] = {
        {{800, 600}, 96, 1.0},   {{1920, 1080}, 96, 1.0},  {{1920, 1080}, 144, 1.5},
        {{1920, 1080}, 72, 1.0}, {{1920, 1080}, 192, 2.0}, {{2560, 1440}, 288, 3.0},
        {{1024, 768}, 192, 1.25}, {{2560, 1440}, 130, 1.25}, {{2560, 1440}, 168.9, 1.75},
    };
    for (const auto& [size, dpi, expected] : cases) {
        useScreen(size, dpi);
        EXPECT_EQ(autoUiScale(), expected) << size.width() << "x" << size.height() << " at " << dpi;
    }
}

TEST_F(UiScale, TheAutomaticFactorOnlyFalls)
{
    useScreen({1920, 1080}, 192);
    EXPECT_EQ(autoUiScale(), 2.0);
    // A smaller screen lowers it for good; the larger one afterwards does not raise it again.
    Vemra::Style::setScreenInfoOverride(Vemra::Style::ScreenInfo{{1024, 768}, 192});
    EXPECT_EQ(autoUiScale(), 1.25);
    // The override is set directly because useScreen() would also forget the remembered factor,
    // and this screen at 192 dpi would then give 2.0 again.
    Vemra::Style::setScreenInfoOverride(Vemra::Style::ScreenInfo{{2560, 1440}, 192});
    EXPECT_EQ(autoUiScale(), 1.25);
}

TEST_F(UiScale, InstallsTheSkinWithAFactorWithinTheOfferedRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two kinds of correction appear. 2.5 and 3.0 are valid factors above this screen's limit and
    // are cut to 2.0. 0.5, -1.0, 3.5, NaN and infinity are no valid factors at all and, like 0.0,
    // give the automatic 1.5.
    const std::pair<double, double> cases[] = {
        // requested on a 1920 x 1080 screen at 144 dpi (automatic 1.5) -> installed
        {0.0, 1.5}, {1.0, 1.0}, {1.25, 1.25}, {2.0, 2.0}, {2.5, 2.0}, {3.0, 2.0},
        {0.5, 1.5}, {-1.0, 1.5}, {3.5, 1.5}, {nan, 1.5}, {std::numeric_limits<double>::infinity(), 1.5},
    };
    for (const auto& [requested, installed] : cases) {
        // The screen is set again in every round so that the automatic factor is worked out afresh
        // and no case depends on the one before.
        useScreen({1920, 1080}, 144);
        install("ModernDarkShadow", requested);
        EXPECT_EQ(styleScale(), installed) << requested;
        EXPECT_EQ(StyleTest::application().storedScale, installed) << requested;
    }
}

TEST_F(UiScale, InstallingSetsTheSkinsPaletteAndFontAndTellsTheApplication)
{
    QWidget fake;
    fake.setProperty("FakeDisabled", true);
    fake.setProperty("FakePalette", true);
    QPalette odd = fake.palette();
    odd.setColor(QPalette::Window, Qt::red);
    fake.setPalette(odd);
    // The application object lives through the whole test program and its counter runs on, so just
    // the difference across the install can be checked.
    const int changes = StyleTest::application().styleChanges;
    install("ModernDarkShadow", 2.0);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(47, 47, 47));
    // The font is 12 pixels at factor 1.0: 24 here at 2.0, and 15 further down at 1.25.
    EXPECT_EQ(QApplication::font().pixelSize(), 24);
    EXPECT_EQ(StyleTest::application().styleChanges, changes + 1);
    EXPECT_FALSE(fake.property("FakeDisabled").isValid());
    EXPECT_FALSE(fake.property("FakePalette").isValid());
    // Removing the marks is not enough: the red palette has to go too, so that the widget shows
    // the new skin's Window colour.
    EXPECT_EQ(fake.palette().color(QPalette::Window), QColor(47, 47, 47));
    install("ModernLightShadow", 1.25);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(199, 199, 199));
    EXPECT_EQ(QApplication::font().pixelSize(), 15);
}

TEST_F(UiScale, OffersTheFactorsTheScreenAllows)
{
    // The last number is the expected index, which counts the empty entry after "Auto": 100% is at
    // 2 and 125% at 3. A stored 1.3 is sorted in between its neighbours, while 5.0 is not accepted
    // and leaves "Auto" chosen. The stored value may also be text, as "2" shows.
    const std::tuple<QSize, QVariant, QStringList, int> cases[] = {
        {{1280, 800}, QVariant(), {"Auto", "", "100%", "125%", "150%"}, 0},
        {{1280, 800}, 1.25, {"Auto", "", "100%", "125%", "150%"}, 3},
        // A stored choice the screen does not offer stays listed and chosen.
        {{1280, 800}, 1.75, {"Auto", "", "100%", "125%", "150%", "175% (too large for this screen)"}, 5},
        {{1280, 800}, 1.3, {"Auto", "", "100%", "125%", "130%", "150%"}, 4},
        {{1280, 800}, 5.0, {"Auto", "", "100%", "125%", "150%"}, 0},
        {{2560, 1440}, 3.0, {"Auto", "", "100%", "125%", "150%", "175%", "200%", "250%", "300%"}, 8},
        {{800, 600}, 1.0, {"Auto", "", "100%"}, 2},
        {{1920, 1080}, QStringLiteral("2"), {"Auto", "", "100%", "125%", "150%", "175%", "200%"}, 6},
    };
    for (const auto& [size, stored, texts, current] : cases) {
        useScreen(size, 96);
        settings.clear();
        if (stored.isValid())
            settings.setValue(QStringLiteral("UIScale"), stored);
        QComboBox combo;
        fillScaleCombo(&combo);
        QStringList shown;
        for (int i = 0; i < combo.count(); ++i)
            shown.append(combo.itemText(i));
        EXPECT_EQ(shown, texts);
        EXPECT_EQ(combo.currentIndex(), current) << stored.toString().toStdString();
        EXPECT_EQ(combo.itemData(0).toDouble(), 0.0);
        // "Auto" carries 0.0 as its data, even when it is chosen because a stored 5.0 was turned
        // down.
        EXPECT_EQ(combo.currentData().toDouble(), current == 0 ? 0.0 : stored.toDouble());
        // The comparison starts with entries 2 and 3, since 0 is "Auto" and 1 is the entry without
        // a text.
        for (int i = 3; i < combo.count(); ++i)
            EXPECT_LT(combo.itemData(i - 1).toDouble(), combo.itemData(i).toDouble()) << "in order of size";
    }
    fillScaleCombo(nullptr);
}

TEST_F(UiScale, OffersOnlyTheFactorsAtWhichTheWindowsMinimumFitsTheScreensArea)
{
    const QSize window(640, 600);
    // A factor is offered when 640 x 600 times the factor fits the area. 600 x 1.75 is exactly
    // 1050, so a height of 1050 keeps 1.75 and 1049 loses it. In 1000 x 2000 the width decides:
    // 960 fits at 1.5, but 1120 at 1.75 does not. 1.0 remains even where the window itself does
    // not fit.
    const std::tuple<QSize, QList<double>> cases[] = {
        {{1920, 1080}, {1.0, 1.25, 1.5, 1.75}},
        {{1920, 1050}, {1.0, 1.25, 1.5, 1.75}},
        {{1920, 1049}, {1.0, 1.25, 1.5}},
        {{2560, 1440}, {1.0, 1.25, 1.5, 1.75, 2.0}},
        {{3840, 2160}, {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}},
        {{1000, 2000}, {1.0, 1.25, 1.5}},
        {{600, 500}, {1.0}},
    };
    for (const auto& [available, factors] : cases)
        EXPECT_EQ(offeredUiScales(window, available), factors) << available.width() << "x" << available.height();

    settings.setValue(QStringLiteral("UIScale"), 1.5);
    QComboBox combo;
    // The list passed in replaces the one drawn from the screen's limit, which for the fixture's
    // 1920 x 1080 would go on to 200%.
    fillScaleCombo(&combo, offeredUiScales(window, {1920, 1080}));
    QStringList shown;
    for (int i = 0; i < combo.count(); ++i)
        shown.append(combo.itemText(i));
    EXPECT_EQ(shown, QStringList({"Auto", "", "100%", "125%", "150%", "175%"}));
    EXPECT_EQ(combo.currentData().toDouble(), 1.5);

    QWidget scaled;
    scaled.setMinimumSize(window);
    scaleWidget(&scaled, false, 2.0);
    EXPECT_EQ(scaled.minimumSize(), QSize(1280, 1200));
    // The base size is still known after the widget has grown to 1280 x 1200, so the offer can be
    // worked out again without first scaling back.
    EXPECT_EQ(baseMinimumSize(&scaled), window) << "the size before rescaling";
}

TEST_F(UiScale, RescalesFromTheBaseSizesWithoutDrift)
{
    QWidget window;
    window.setMinimumSize(100, 20);
    // QWIDGETSIZE_MAX is Qt's value for no maximum, so it must come through every factor unchanged
    // while the real width limit is scaled.
    window.setMaximumSize(200, QWIDGETSIZE_MAX);
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(9, 9, 9, 9);
    box->setSpacing(6);
    auto* child = new QLabel(&window);
    child->setMinimumSize(9, 9);
    box->addWidget(child);
    auto* inner = new QHBoxLayout;
    inner->setSpacing(0);
    box->addLayout(inner);

    struct Expected {
        double scale;
        QSize min, max, childMin;
        int margin, spacing;
    };
    // The odd base of 9 shows two ways of rounding: at 1.5 the child's minimum of 13.5 becomes 14,
    // but the margin of 13.5 becomes 13. Spacing is cut in the same way, 6 x 1.25 = 7.5 giving 7.
    const Expected steps[] = {
        {1.5, {150, 30}, {300, QWIDGETSIZE_MAX}, {14, 14}, 13, 9},
        {1.25, {125, 25}, {250, QWIDGETSIZE_MAX}, {11, 11}, 11, 7},
        {1.0, {100, 20}, {200, QWIDGETSIZE_MAX}, {9, 9}, 9, 6},
        {2.0, {200, 40}, {400, QWIDGETSIZE_MAX}, {18, 18}, 18, 12},
    };
    for (const Expected& step : steps) {
        // The factors go down and up again on purpose. Scaling the current size would turn the
        // child's 14 into 17 or 18 at 1.25, whereas starting from the base of 9 gives 11, and 1.0
        // restores the first sizes exactly.
        scaleWidget(&window, true, step.scale);
        EXPECT_EQ(window.minimumSize(), step.min) << step.scale;
        EXPECT_EQ(window.maximumSize(), step.max) << step.scale;
        EXPECT_EQ(child->minimumSize(), step.childMin) << step.scale;
        EXPECT_EQ(box->contentsMargins(), QMargins(step.margin, step.margin, step.margin, step.margin));
        EXPECT_EQ(box->spacing(), step.spacing);
        EXPECT_EQ(inner->spacing(), 0);
    }
    EXPECT_EQ(window.property("MinSizeScaled").toSize(), QSize(100, 20));
    // Zero spacing and margins have nothing to scale, so no base value is stored for them.
    EXPECT_FALSE(inner->property("SpacingScaled").isValid());
    EXPECT_FALSE(inner->property("MarginsScaled").isValid());

    // Without recursion the children keep their sizes; their layouts still follow.
    scaleWidget(&window, false, 1.5);
    // 18 is left from the last step at factor 2.0; a recursive call would have brought it to 14.
    EXPECT_EQ(child->minimumSize(), QSize(18, 18));
}

TEST_F(UiScale, ScalesGridsAndKeepsWhatGainedRowsSinceTheFirstScaling)
{
    install("VemraStyle", 1.0);  // leaves an unset spacing to the style: -1
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(-1);
    grid->setHorizontalSpacing(4);
    grid->addWidget(new QLabel(&widget), 0, 0);
    grid->addWidget(new QLabel(&widget), 1, 1);
    grid->setRowMinimumHeight(0, 10);
    grid->setRowMinimumHeight(1, 15);
    grid->setColumnMinimumWidth(1, 33);

    scaleLayout(grid, 1.5);
    // Row and column minimums are kept as comma-separated lists with one entry per row or column,
    // 0 standing for a column without a minimum. The number of entries is what ties a list to the
    // grid's later shape.
    EXPECT_EQ(grid->property("MinRowScaled").toString(), QStringLiteral("10,15"));
    EXPECT_EQ(grid->property("MinColumnScaled").toString(), QStringLiteral("0,33"));
    EXPECT_EQ(grid->property("VSpacingScaled").toInt(), -1);
    EXPECT_EQ(grid->verticalSpacing(), -1);
    EXPECT_EQ(grid->horizontalSpacing(), 6);
    EXPECT_EQ(grid->rowMinimumHeight(0), 15);
    // 15 x 1.5 is 22.5 and 33 x 1.5 is 49.5; both are cut to the whole pixel below.
    EXPECT_EQ(grid->rowMinimumHeight(1), 22);
    EXPECT_EQ(grid->columnMinimumWidth(1), 49);
    EXPECT_FALSE(grid->property("MarginsScaled").isValid());

    // A row added since: the kept heights no longer fit and the rows stay as they are.
    grid->addWidget(new QLabel(&widget), 2, 0);
    grid->setRowMinimumHeight(2, 7);
    scaleLayout(grid, 2.0);
    // The stored list has two heights and the grid now has three rows, so the row heights are left
    // alone. The grid still has two columns, so those scale from their base: 33 x 2.0 is 66, and
    // the spacing of 4 becomes 8.
    EXPECT_EQ(grid->rowMinimumHeight(0), 15);
    EXPECT_EQ(grid->rowMinimumHeight(2), 7);
    EXPECT_EQ(grid->columnMinimumWidth(1), 66);
    EXPECT_EQ(grid->horizontalSpacing(), 8);

    QWidget formOwner;
    auto* form = new QFormLayout(&formOwner);
    form->setVerticalSpacing(6);
    form->setHorizontalSpacing(10);
    scaleLayout(form, 1.5);
    EXPECT_EQ(form->verticalSpacing(), 9);
    EXPECT_EQ(form->horizontalSpacing(), 15);
    // A form layout's two spacings are scaled separately, and the single-spacing property is not
    // used for it.
    EXPECT_FALSE(form->property("SpacingScaled").isValid());
    scaleLayout(nullptr, 2.0);
}

TEST_F(UiScale, LeavesMarkedObjectsAndConstrainedSizesAlone)
{
    QWidget window;
    window.setMinimumSize(10, 10);
    window.setProperty("IgnoreScale", false);  // present: any value counts
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(4, 4, 4, 4);
    auto* child = new QWidget(&window);
    child->setMinimumSize(10, 10);
    child->setMaximumSize(20, 20);
    auto* childLayout = new QVBoxLayout(child);
    childLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    auto* fixed = new QWidget(&window);
    fixed->setMinimumSize(10, 10);
    fixed->setMaximumSize(10, 10);
    (new QVBoxLayout(fixed))->setSizeConstraint(QLayout::SetFixedSize);
    box->addWidget(child);
    box->addWidget(fixed);

    scaleWidget(&window, true, 2.0);
    EXPECT_EQ(window.minimumSize(), QSize(10, 10));
    // The mark on the window protects the window's own sizes and does not reach its layout, whose
    // margins of 4 double.
    EXPECT_EQ(box->contentsMargins(), QMargins(8, 8, 8, 8));
    // A layout with SetMinAndMaxSize manages both limits of its widget, so neither is scaled. For
    // the widget under SetFixedSize the maximum is expected to double.
    EXPECT_EQ(child->minimumSize(), QSize(10, 10));
    EXPECT_EQ(child->maximumSize(), QSize(20, 20));
    EXPECT_EQ(fixed->maximumSize(), QSize(20, 20));

    setIgnoreScale(&window, true, true);
    EXPECT_TRUE(box->property("IgnoreScale").isValid());
    EXPECT_TRUE(child->property("IgnoreScale").isValid());
    scaleWidget(&window, true, 1.0);
    // The layout now bears the mark too, so factor 1.0 passes it by and the margins stay at 8.
    // Once the marks are gone the same call brings back 4, which shows that the base value was
    // kept meanwhile.
    EXPECT_EQ(box->contentsMargins(), QMargins(8, 8, 8, 8));
    setIgnoreScale(&window, false, true);
    EXPECT_FALSE(child->property("IgnoreScale").isValid());
    scaleWidget(&window, true, 1.0);
    EXPECT_EQ(box->contentsMargins(), QMargins(4, 4, 4, 4));
    setIgnoreScale(nullptr, true, true);

    QFrame line;
    line.setFrameShape(QFrame::HLine);
    makeSeparatorLine(&line, true);
    EXPECT_EQ(line.frameShadow(), QFrame::Plain);
    EXPECT_EQ(line.minimumHeight(), 1);
    scaleWidget(&line, true, 3.0);
    // A separator line stays one pixel thick even at factor 3.0.
    EXPECT_EQ(line.maximumHeight(), 1);
}

TEST_F(UiScale, FakeDisabledHoldsAlongAChainUnlessSomethingWasDisabledOnItsOwn)
{
    struct Case {
        const char* what;
        bool markWindow, markMiddle, markLeaf;
        bool disableMiddle, disableLeaf;
        bool expected;
    };
    // The rows fit one rule, read from the leaf upwards: a mark on the widget itself or on a
    // parent counts, unless an unmarked widget disabled on its own is met first. At any one widget
    // the mark wins over its being disabled, as the third and fifth rows show.
    const Case cases[] = {
        {"nothing marked", false, false, false, false, true, false},
        {"window marked, leaf disabled on its own", true, false, false, false, true, false},
        {"window marked, leaf disabled and marked", true, false, true, false, true, true},
        {"window marked, middle disabled: leaf only inherits it", true, false, false, true, false, false},
        {"middle marked and disabled", false, true, false, true, false, true},
        {"leaf marked only", false, false, true, false, false, true},
        {"window marked, nothing disabled", true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* middle = new QWidget(&window);
        auto* leaf = new QWidget(middle);
        const auto mark = [](QWidget* w, bool on) {
            if (on)
                w->setProperty("FakeDisabled", 1);
        };
        mark(&window, c.markWindow);
        mark(middle, c.markMiddle);
        mark(leaf, c.markLeaf);
        middle->setDisabled(c.disableMiddle);
        // Enabling the leaf does not lift a disabled parent's effect; it just means that the leaf
        // was not disabled on its own, which is the difference the fourth row needs.
        leaf->setDisabled(c.disableLeaf);
        EXPECT_EQ(isFakeDisabled(leaf), c.expected) << c.what;
    }
    EXPECT_FALSE(isFakeDisabled(nullptr));
}

TEST_F(UiScale, RestoresFakePalettesDownATree)
{
    QWidget window;
    auto* child = new QWidget(&window);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    child->setPalette(red);
    child->setProperty("FakePalette", true);
    restoreFakePalette(&window, false);
    // Without recursion the call stops at the window, so the child keeps its mark until the
    // recursive call that follows.
    EXPECT_TRUE(child->property("FakePalette").isValid());
    restoreFakePalette(&window, true);
    EXPECT_FALSE(child->property("FakePalette").isValid());
    EXPECT_EQ(child->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

TEST_F(UiScale, RecomputesGeometryOfATreeAfterContentChanged)
{
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("x"), &window);
    box->addWidget(label);
    auto* inner = new QVBoxLayout;
    box->addLayout(inner);
    auto* late = new QLabel(&window);
    late->setMinimumHeight(300);
    inner->addWidget(late);
    updateGeometryRecursive(&window);
    // The 300-pixel label sits in a nested layout, so the outer layout's minimum can reach 300
    // only if the inner one's has been worked out anew.
    EXPECT_GE(box->minimumSize().height(), 300);
    invalidateLayoutTree(nullptr);
}

} // namespace

namespace {

TEST_F(UiScale, ModernSkinsScaleWidgetsShownAfterTheyWereInstalled)
{
    // At 1.5 the modern skin turns 20 x 10 into 30 x 15, while VemraStyle leaves the widget as it
    // is. The expected width of 30 also selects the margin further down: 4 x 1.5 = 6, or 4
    // unscaled.
    for (const auto& [skin, expected] : {std::pair{"ModernDarkShadow", QSize(30, 15)}, std::pair{"VemraStyle", QSize(20, 10)}}) {
        install(skin, 1.5);
        QWidget late;
        late.setMinimumSize(20, 10);
        auto* box = new QHBoxLayout(&late);
        box->setContentsMargins(4, 4, 4, 4);
        // Polishing is what hands a new widget to the installed style; ensurePolished() brings it
        // about without showing the window. No scaling function is called here, so a changed size
        // must come from the skin.
        late.ensurePolished();
        EXPECT_EQ(late.minimumSize(), expected) << skin;
        EXPECT_EQ(box->contentsMargins().left(), expected.width() == 30 ? 6 : 4) << skin;
    }
}

} // namespace
