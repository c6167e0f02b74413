// The window's own form under the preset block, on the Xvfb display: a preset fills the size
// fields, the model buttons and the parameter rows; moving a row, another unit or another
// model makes the preset changed; script parameters go in and come back out as the form shows
// them; the tool buttons choose the view's tool.

#include "mainwindow/PluginUI.h"

#include "dataview/ImageWindow.h"
#include "dataview/Navigator.h"
#include "dataview/RulerAssistant.h"
#include "engine/SizeUnits.h"
#include "gui/controls/SkinnedSlider.h"
#include "gui/controls/VemraParam.h"
#include "hostlink/WindowDocument.h"
#include "kernel/SettingsMap.h"
#include "pluginapi/PIErrors.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "ViewTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

using WindowTest::FakeHost;

// The tests expect 17 entries, at 0 to 16, in a list with nothing saved, so the first saved preset
// lands at index 17.
constexpr int firstUserPreset = 17;

// GoogleTest builds a new fixture for each test, so saved presets carry over between windows of
// one test but not between tests. The window gets the addresses of settings and result, so it has
// to be destroyed before the fixture.
struct PluginUIPresetsTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
    }

    std::unique_ptr<PluginUI> open(int width, int height, double resolution)
    {
        // Assignment alone would construct the new host while the old one still exists; resetting
        // first keeps the two from overlapping. A window from an earlier call should be gone by
        // now.
        host.reset();
        host = std::make_unique<FakeHost>(WindowTest::rgbDocument(width, height, resolution));
        auto window = std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result,
                                                 Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        window->show();
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // the window, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Walks the list one key at a time, so the presets in between are selected on the way: from 0
    // to 5 takes five Down keys. The index must exist in the list, or the loop does not end. If it
    // is already current, no key is sent.
    static void choose(PluginUI& window, int index)
    {
        QComboBox* combo = window.comboPresets;
        combo->setFocus();
        while (combo->currentIndex() != index)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }

    static void typeWidth(PluginUI& window, const char* text)
    {
        // Selecting the old number first makes the typed digits replace it; Return then finishes
        // the entry as a user would.
        window.scaleWidth->setFocus();
        window.scaleWidth->selectAll();
        QTest::keyClicks(window.scaleWidth, text);
        QTest::keyClick(window.scaleWidth, Qt::Key_Return);
    }

    // A failed ASSERT leaves only this helper, so the calling test still goes on to its own checks
    // after a timeout of two minutes.
    static void runToTheEnd(PluginUI& window)
    {
        QTest::mouseClick(window.btnRun, Qt::LeftButton);
        ASSERT_TRUE(GuiTest::spinUntil([&] { return window.resultIsComplete(); }, 120000));
    }

    // One step of the row's slider with the keyboard, then the row's commit.
    static void moveSlider(VemraParam* row)
    {
        row->slider()->setFocus();
        const int before = row->value();
        QTest::keyClick(row->slider(), Qt::Key_Right);
        // Waits for a value other than the one noted before the key, so the slider must not
        // already stand at its right end.
        ASSERT_TRUE(GuiTest::spinUntil([&] { return row->value() != before; }));
        row->ParamBoxEndEditing();
    }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    // Neither success nor the cancel code, so a test can tell that the window has written to it.
    int result = 99;
};

TEST_F(PluginUIPresetsTest, APresetFillsTheFormAndAMovedRowProposesANewName)
{
    auto window = open(1000, 800, 72);
    // The cancel code is already in place once the window is shown, before the user has done
    // anything.
    ASSERT_EQ(result, kPIUserCanceledErr) << "shown";
    QComboBox* combo = window->comboPresets;
    ASSERT_EQ(combo->count(), 17);
    EXPECT_EQ(combo->currentText(), "Original");
    // The preset box is editable just while the preset counts as changed, and the tests read it as
    // that flag.
    EXPECT_FALSE(combo->isEditable()) << "the image's 72 dpi is the preset's";

    choose(*window, 5);
    EXPECT_EQ(combo->currentText(), "400% A");
    EXPECT_EQ(window->sizeFields().unit(), sizeUnitPercent);
    EXPECT_DOUBLE_EQ(window->scaleWidth->value(), 400);
    EXPECT_EQ(window->scaleDpiCBox->currentText(), "300");
    EXPECT_TRUE(window->rbPhoto->isChecked());
    EXPECT_EQ(window->descaleDenoise->value(), 0);
    EXPECT_EQ(window->resizeDenoise->value(), 0);
    EXPECT_EQ(window->descaleSharp->value(), 60);
    // The row maps its position to the engine's sharpness, and a higher position gives a lower
    // value: at 60 it is 6.0 - 4.1 * 0.6 = 3.54.
    EXPECT_NEAR(window->descaleSharp->doubleValue(), 6.0 + (1.9 - 6.0) * 0.6, 1e-5);
    EXPECT_TRUE(window->upSizeOptions->isVisible());
    EXPECT_FALSE(window->downSizeOptions->isVisible());

    moveSlider(window->descaleSharp);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "400% A (1)");
    EXPECT_TRUE(window->savePreset->isEnabled());

    QTest::mouseClick(window->savePreset, Qt::LeftButton);
    ASSERT_EQ(combo->count(), 18);
    EXPECT_EQ(combo->currentIndex(), firstUserPreset);
    PresetRecord stored;
    // Reads the record back from the settings, not from the form: 61 is the preset's 60 plus the
    // one slider step.
    ASSERT_TRUE(parse_record_string(stored, settings.value("Preset1").toString()));
    EXPECT_EQ(presetFormValues(stored).sharpnessPosition, 61);

    // Saving under the new name must leave the preset it came from as it was, so 60 is back.
    choose(*window, 5);
    EXPECT_EQ(window->descaleSharp->value(), 60);
    moveSlider(window->resizeDenoise);
    EXPECT_EQ(window->descaleDenoise->value(), 1) << "the two denoise rows move together";
    // The saved preset has taken "(1)", so the next proposal counts on to "(2)".
    EXPECT_EQ(combo->currentText(), "400% A (2)");
}

TEST_F(PluginUIPresetsTest, AnotherUnitOrModelChangesThePresetAndRetypingItsSizeDoesNot)
{
    auto window = open(1000, 800, 72);
    QComboBox* combo = window->comboPresets;
    choose(*window, 5);
    // The preset already has 400 percent: an edit that ends on the same value is no change.
    typeWidth(*window, "400");
    EXPECT_FALSE(combo->isEditable()) << "the preset's own size";

    // A radio button reacts only over its indicator and text, and the default click at the centre
    // of a wide button could miss both.
    QTest::mouseClick(window->rbUni, Qt::LeftButton, {}, QPoint(5, window->rbUni->height() / 2));
    EXPECT_EQ(combo->currentText(), "400% A (1)");

    QTest::mouseClick(window->resetParam, Qt::LeftButton);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_TRUE(window->rbPhoto->isChecked());
    window->scaleUnitCBox->setFocus();
    // The unit alone is enough to make the preset changed; no number is typed here.
    QTest::keyClick(window->scaleUnitCBox, Qt::Key_Down);
    EXPECT_TRUE(combo->isEditable());
}

TEST_F(PluginUIPresetsTest, AfterARunTheListShowsThePresetInEffect)
{
    auto window = open(400, 300, 72);
    QComboBox* combo = window->comboPresets;

    // A size typed under "Original": the preset is changed before and after the run.
    typeWidth(*window, "200");
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "Original (1)");
    // The run must neither clear the changed state nor renumber the proposed name, so the same
    // checks follow it.
    runToTheEnd(*window);
    EXPECT_EQ(combo->currentText(), "Original (1)");
    EXPECT_TRUE(window->savePreset->isEnabled());

    // A chosen preset stays named through its run.
    choose(*window, 1);
    runToTheEnd(*window);
    EXPECT_EQ(combo->currentText(), "200% A");
    EXPECT_FALSE(combo->isEditable());
    EXPECT_DOUBLE_EQ(window->scaleWidth->value(), 200);
}

// Nothing is touched after opening: the form takes 300 from the image while "Original" stands for
// 72, and that difference alone marks the preset changed.
TEST_F(PluginUIPresetsTest, AnImageResolutionOtherThanThePresetsMakesItChanged)
{
    auto window = open(1000, 800, 300);
    EXPECT_EQ(window->scaleDpiCBox->currentText(), "300");
    EXPECT_TRUE(window->comboPresets->isEditable());
    EXPECT_TRUE(window->savePreset->isEnabled());
    EXPECT_TRUE(window->presetPanel()->presetList().presetChanged);
}

TEST_F(PluginUIPresetsTest, ASecondWindowShowsTheSavedPresetAndTheSelectionAgain)
{
    {
        // The inner scope destroys the first window before open replaces its host, so the second
        // window can learn of the preset only through the shared settings.
        auto first = open(1000, 800, 72);
        choose(*first, 11);
        moveSlider(first->descaleDenoise);
        QTest::mouseClick(first->savePreset, Qt::LeftButton);
    }
    auto second = open(1000, 800, 72);
    ASSERT_EQ(second->comboPresets->count(), 18);
    // The selection is stored along with the preset: the new window opens on the saved entry, not
    // on "Original".
    EXPECT_EQ(second->comboPresets->currentIndex(), firstUserPreset);
    EXPECT_EQ(second->comboPresets->currentText(), second->comboPresets->itemText(11) + " (1)");
    EXPECT_EQ(second->resizeDenoise->value(), 1);
    EXPECT_EQ(second->descaleDenoise->value(), 1);
    EXPECT_TRUE(second->deletePreset->isEnabled());
}

TEST_F(PluginUIPresetsTest, ScriptParametersGoIntoTheFormAndComeBackAsShown)
{
    auto window = open(1000, 800, 72);
    QComboBox* combo = window->comboPresets;
    choose(*window, 5);

    // Default parameters replace the whole form, so nothing of the preset chosen above remains.
    window->applyParams(ScriptParams{});
    EXPECT_EQ(combo->currentText(), "Original");
    EXPECT_DOUBLE_EQ(window->scaleWidth->value(), 100);

    ScriptParams preset;
    // Parameters made from a preset select that preset again, unchanged, whereas the set further
    // down fits none and becomes a changed "Original".
    presetToParams(window->presetPanel()->presetList().presets[5], preset);
    window->applyParams(preset);
    EXPECT_EQ(combo->currentIndex(), 5);
    EXPECT_FALSE(combo->isEditable());

    ScriptParams other;
    other.unit = sizeUnitPixels;
    other.widthValue = 2500;
    other.resolution = 300;
    other.model = 2;
    other.denoise = 7;
    other.sharpness = 3.0f;
    window->applyParams(other);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "Original (1)");
    EXPECT_TRUE(window->rbUni->isChecked());
    EXPECT_EQ(window->descaleDenoise->value(), 7);

    ScriptParams out;
    window->readParams(out);
    EXPECT_EQ(out.unit, sizeUnitPixels);
    EXPECT_DOUBLE_EQ(out.widthValue, 2500);
    // No height was given; it follows the image's proportions: 2500 / 1000 = 2.5, and 800 * 2.5 =
    // 2000.
    EXPECT_DOUBLE_EQ(out.heightValue, 2000);
    EXPECT_EQ(out.resolution, 300);
    EXPECT_EQ(out.resolution2, 300);
    EXPECT_EQ(out.model, 2);
    EXPECT_EQ(out.denoise, 7);
    EXPECT_NEAR(out.sharpness, 3.0, 0.05) << "the row's nearest step";
    // The slider holds whole steps, so the value read out is that of the step on show, not the 3.0
    // that went in.
    EXPECT_FLOAT_EQ(out.sharpness, float(window->descaleSharp->doubleValue()));
}

TEST_F(PluginUIPresetsTest, TheToolButtonsChooseTheViewsToolOneAtATime)
{
    auto window = open(1000, 800, 72);
    Vemra::DataView::ImageWindow* view = window->mainView;
    QTest::mouseClick(window->btnHandTool, Qt::LeftButton);
    // The cast also gives null when no tool is set, so this one check covers both a missing and a
    // wrong tool.
    EXPECT_NE(dynamic_cast<Vemra::DataView::MoveTool*>(view->tool()), nullptr);
    QTest::mouseClick(window->btnZoomTool, Qt::LeftButton);
    EXPECT_NE(dynamic_cast<Vemra::DataView::ZoomTool*>(view->tool()), nullptr);
    EXPECT_FALSE(window->btnHandTool->isChecked());
    // A second click on the active button switches its tool off and leaves the view with none.
    QTest::mouseClick(window->btnZoomTool, Qt::LeftButton);
    EXPECT_EQ(view->tool(), nullptr);
}

TEST_F(PluginUIPresetsTest, TheNavigatorFollowsTheViewAndTheRulersTakeTheSkinsColours)
{
    auto window = open(1000, 800, 72);
    EXPECT_FALSE(window->mainNavigator->caption()->isVisible());
    // The view may get its navigator only some time after the window is shown, so this waits for
    // it.
    ASSERT_TRUE(GuiTest::spinUntil([&] { return window->mainView->navigator() == window->mainNavigator; }));
    using namespace Vemra::Style;
    const Vemra::DataView::RulerColors rulers = window->mainView->rulerAssistant()->rulerColors();
    EXPECT_EQ(rulers.background, Vemra::Style::extendedColor(RulersBackground, Qt::white));
    EXPECT_EQ(rulers.marks, Vemra::Style::extendedColor(RulersMarks, Qt::black));
    EXPECT_EQ(rulers.mouseMark, Vemra::Style::extendedColor(RulersMouseMark, Qt::red));
    // White is the fallback in the lookup above, so without this check a skin lacking the role
    // could still pass the comparison.
    EXPECT_NE(rulers.background, QColor(Qt::white)) << "the skin has its own";
}

} // namespace

// Profiles and settings of the test program in temporary folders: the language and window
// settings of the user running the tests are neither read nor written.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
