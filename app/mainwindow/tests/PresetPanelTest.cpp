// The preset block driven as the user does: choosing, changing, saving, overwriting and
// deleting presets, script parameters matched or shown, and a second window on the same
// settings. Questions are answered by the test.

#include "mainwindow/PresetPanel.h"

#include "gui/dialogs/VemraMessageBox.h"
#include "gui/dialogs/WarningDlg.h"
#include "kernel/SettingsMap.h"

#include "GuiTestSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The built-in entries take indices 0 to 16, the separator being 16, so the first preset a user
// saves lands at 17.
constexpr int firstUserPreset = 17;

// Holds the values the panel puts in; a preset being shown reports a change, as the form's
// widgets would if their signals were not blocked.
class FakeForm : public PresetForm {
public:
    FormValues formValues() const override { return values; }
    // Calls back into the panel while the panel is still inside showPreset(). A panel that took
    // this for a user change would mark a preset as changed just by showing it. The scale follows
    // the width of percent presets; the other units set it to 333, which no test expects as a
    // size.
    void showPreset(const FormValues& shown) override
    {
        values = shown;
        scale = shown.unit == sizeUnitPercent ? shown.width : 333;
        // The pointer is null until Block has built the panel.
        if (panel)
            panel->optionValueChanged(true);
    }
    // Records the parameters without touching values, so a test can tell whether the panel went
    // through this method or through showPreset().
    void showParams(const ScriptParams& params) override
    {
        shownParams = params;
        if (panel)
            panel->optionValueChanged(true);
    }
    double lastScale() const override { return scale; }

    FormValues values;
    double scale = 100;
    // Empty until showParams() is called, which keeps "not shown" apart from default parameters.
    std::optional<ScriptParams> shownParams;
    PresetPanel* panel = nullptr;
};

// One window's preset block.
struct Block {
    // The order matters: the form needs the panel pointer before anything is shown, and the spies
    // must exist before start(), or the signals of the first display would go uncounted.
    explicit Block(const Vemra::SettingsGroupRW& settings)
    {
        auto* layout = new QVBoxLayout(&window);
        // Adding a widget to the layout makes the window its parent, so the widgets, created
        // without one, are deleted with the window.
        for (QWidget* widget : std::initializer_list<QWidget*>{widgets.presets, widgets.save, widgets.remove,
                                                               widgets.reset})
            layout->addWidget(widget);
        panel = new PresetPanel(widgets, form, settings, &window);
        form.panel = panel;
        chosen = std::make_unique<QSignalSpy>(panel, &PresetPanel::presetChosen);
        changed = std::make_unique<QSignalSpy>(panel, &PresetPanel::parametersChanged);
        panel->start();
        // Focus and simulated input need a visible window.
        window.show();
    }

    // Steps with the arrow keys, so the panel gets the signals of a real selection. The entries on
    // the way are selected too. The index must be one the keys can reach, since the loop ends on
    // nothing else.
    void choose(int index)
    {
        QComboBox* combo = widgets.presets;
        combo->setFocus();
        while (combo->currentIndex() != index)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }

    // Moving a slider.
    void changeOption()
    {
        // The value has to differ from the preset's as well, since later checks compare the form
        // with what was stored. The flag passed to the panel comes back as the argument of
        // parametersChanged.
        form.values.denoise += 1;
        panel->optionValueChanged(true);
    }

    QString text() const { return widgets.presets->currentText(); }
    bool editable() const { return widgets.presets->isEditable(); }

    // Declared first and so destroyed last: it owns the widgets and the panel, and the spies are
    // gone before the panel is deleted.
    QWidget window;
    PresetWidgets widgets{new QComboBox, new QPushButton("Save"), new QPushButton("Delete"), new QPushButton("Reset")};
    FakeForm form;
    PresetPanel* panel = nullptr;
    // Held by pointer because a spy can be made only once the panel exists.
    std::unique_ptr<QSignalSpy> chosen;
    std::unique_ptr<QSignalSpy> changed;
};

class PresetPanelTest : public ::testing::Test {
protected:
    // Clicks the button and answers the question that it asks.
    void clickAndAnswer(QPushButton* button, QDialogButtonBox::StandardButton answer)
    {
        // Set by the responder, so that a click which opens no question fails the test instead of
        // passing unnoticed.
        bool asked = false;
        // Must be in place before the click, because the question opens while the click is being
        // handled.
        GuiTest::ModalAnswer responder([&](QWidget* modal) {
            auto* question = qobject_cast<WarningDlg*>(modal);
            ASSERT_NE(question, nullptr);
            asked = true;
            // NoButton stands for closing the question without an answer.
            if (answer == QDialogButtonBox::NoButton)
                question->close();
            else
                question->buttons()->button(answer)->click();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(asked);
    }

    // Initialised with the fixture, so the application exists before a test body creates its first
    // widget.
    QApplication& application = GuiTest::application();
    // New for each test, so no preset or selection carries over. The settings group below points
    // into it and is therefore declared after it.
    Vemra::SettingsMap store;
    Vemra::SettingsGroupRW settings{&store, QString()};
};

TEST_F(PresetPanelTest, AFreshStartShowsTheBuiltInListOnOriginal)
{
    Block block(settings);
    QComboBox* combo = block.widgets.presets;
    ASSERT_EQ(combo->count(), 17);
    EXPECT_EQ(combo->itemText(5), "400% A");
    EXPECT_EQ(combo->itemText(15), "W210mm A4 B");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(block.text(), "Original");
    EXPECT_FALSE(block.editable());
    EXPECT_FALSE(block.widgets.save->isEnabled());
    EXPECT_FALSE(block.widgets.reset->isEnabled());
    EXPECT_FALSE(block.widgets.remove->isEnabled());
    // The fields are model, width, height, unit, resolution, denoise and sharpness, in this order.
    EXPECT_EQ(block.form.values, (FormValues{0, 100, 100, sizeUnitPercent, 72, 0, 0}));
    // The spy was connected before start(), so this one signal is the first display of "Original".
    EXPECT_EQ(block.chosen->count(), 1);
    EXPECT_EQ(block.changed->count(), 0) << "showing a preset is no change";
}

TEST_F(PresetPanelTest, AChangedBuiltInPresetProposesTheNextFreeNameAndSavingAddsIt)
{
    Block block(settings);
    block.choose(5);
    // Denoise is 0 here, so the change that follows makes it 1.
    EXPECT_EQ(block.form.values, (FormValues{0, 400, 400, sizeUnitPercent, 300, 0, 60}));

    block.changeOption();
    EXPECT_TRUE(block.editable());
    EXPECT_EQ(block.text(), "400% A (1)");
    EXPECT_TRUE(block.widgets.save->isEnabled());
    EXPECT_TRUE(block.widgets.reset->isEnabled());
    EXPECT_FALSE(block.widgets.remove->isEnabled());
    // Walking from entry 0 to 5 showed several presets, and the form reported a change for each of
    // them; the count of 1 proves that just the moved option got through.
    ASSERT_EQ(block.changed->count(), 1);
    EXPECT_TRUE(block.changed->at(0).at(0).toBool());

    // The proposed name is still free, so saving asks nothing and a plain click is enough.
    QTest::mouseClick(block.widgets.save, Qt::LeftButton);
    ASSERT_EQ(block.widgets.presets->count(), 18);
    EXPECT_EQ(block.widgets.presets->currentIndex(), firstUserPreset);
    EXPECT_EQ(block.text(), "400% A (1)");
    EXPECT_FALSE(block.editable());
    EXPECT_TRUE(block.widgets.remove->isEnabled());
    EXPECT_FALSE(block.widgets.save->isEnabled());
    EXPECT_EQ(settings.value("UserPresetCount").toInt(), 1);
    PresetRecord stored;
    // The keys count from 1: the preset at index 17 is stored as "Preset1".
    ASSERT_TRUE(parse_record_string(stored, settings.value("Preset1").toString()));
    EXPECT_EQ(stored.name, "400% A (1)");
    EXPECT_EQ(presetFormValues(stored), block.form.values);
    // Saving a preset writes the selection along with it, without a call to savePresets().
    EXPECT_EQ(settings.value("UserCurrentPreset").toInt(), firstUserPreset);
    EXPECT_FALSE(settings.value("UserChangedPreset").toBool());

    // Back up from 17, past the separator. With "400% A (1)" now in the list, the next proposal
    // has to be number 2.
    block.choose(5);
    block.changeOption();
    EXPECT_EQ(block.text(), "400% A (2)");
}

TEST_F(PresetPanelTest, ResetShowsTheSelectedPresetAgain)
{
    Block block(settings);
    block.choose(3);
    block.changeOption();
    QTest::mouseClick(block.widgets.reset, Qt::LeftButton);
    EXPECT_FALSE(block.editable());
    EXPECT_EQ(block.text(), "200% A Smoothing");
    // Preset 3 has denoise 10; the change made it 11 and Reset brought the preset's own value
    // back.
    EXPECT_EQ(block.form.values.denoise, 10);
}

TEST_F(PresetPanelTest, AFinishedSizeEntryWithAnotherSizeThanThePresetsMakesItChanged)
{
    Block block(settings);
    // The form still holds 100 x 100 percent, equal to "Original", so the entry changes nothing
    // and emits no signal.
    block.panel->sizeEntered();
    EXPECT_FALSE(block.editable()) << "the preset's own size";

    // As after typing 200 % under "Original" and running: the list must not name it.
    block.form.values.width = block.form.values.height = 200;
    block.panel->sizeEntered();
    EXPECT_TRUE(block.editable());
    EXPECT_EQ(block.text(), "Original (1)");
    EXPECT_TRUE(block.widgets.save->isEnabled());
    // Just the second entry was reported, and with false, unlike a moved option, which reports
    // true.
    ASSERT_EQ(block.changed->count(), 1);
    EXPECT_FALSE(block.changed->at(0).at(0).toBool()) << "the entry starts its own preview";

    // A chosen preset whose size is entered again stays; another unit is another size.
    block.choose(5);
    block.panel->sizeEntered();
    EXPECT_FALSE(block.editable());
    EXPECT_EQ(block.text(), "400% A");
    // The numbers stay 400 x 400; the unit alone makes the size a different one.
    block.form.values.unit = sizeUnitPixels;
    block.panel->sizeEntered();
    EXPECT_EQ(block.text(), "400% A (1)");
}

TEST_F(PresetPanelTest, SavingOverAUserPresetAsksFirst)
{
    Block block(settings);
    block.choose(5);
    block.changeOption();
    QTest::mouseClick(block.widgets.save, Qt::LeftButton);
    // Denoise is 1 in the saved preset and becomes 2 with the next change, so the stored record
    // shows whether it was overwritten.
    const int savedDenoise = block.form.values.denoise;

    block.changeOption();
    EXPECT_EQ(block.text(), "400% A (1)") << "a user preset keeps its name";
    // After "No" the name stays in the box, selected so that typing replaces it, and the stored
    // record still has denoise 1.
    clickAndAnswer(block.widgets.save, QDialogButtonBox::No);
    EXPECT_TRUE(block.editable());
    EXPECT_EQ(block.widgets.presets->lineEdit()->selectedText(), "400% A (1)");
    EXPECT_EQ(block.widgets.presets->count(), 18);
    PresetRecord stored;
    ASSERT_TRUE(parse_record_string(stored, settings.value("Preset1").toString()));
    EXPECT_EQ(presetFormValues(stored).denoise, savedDenoise);

    // "Yes" replaces the record in place: the count stays 18 and "Preset1" now holds denoise 2.
    clickAndAnswer(block.widgets.save, QDialogButtonBox::Yes);
    EXPECT_FALSE(block.editable());
    EXPECT_EQ(block.widgets.presets->count(), 18);
    ASSERT_TRUE(parse_record_string(stored, settings.value("Preset1").toString()));
    EXPECT_EQ(presetFormValues(stored).denoise, savedDenoise + 1);
}

TEST_F(PresetPanelTest, ANameTheRecordStringCannotCarryIsRefused)
{
    Block block(settings);
    // Makes the box editable first; a combo box that is not editable has no line edit.
    block.changeOption();
    QLineEdit* editor = block.widgets.presets->lineEdit();
    // The typed text has to replace the proposed "Original (1)", not extend it.
    editor->selectAll();
    QTest::keyClicks(editor, "A{;}B");
    bool warned = false;
    GuiTest::ModalAnswer responder([&](QWidget* modal) {
        // The refusal is a message box, a different class from the question asked before
        // overwriting.
        warned = qobject_cast<VemraMessageBox*>(modal) != nullptr;
        modal->close();
    });
    QTest::mouseClick(block.widgets.save, Qt::LeftButton);
    EXPECT_TRUE(warned);
    EXPECT_EQ(block.widgets.presets->count(), 17);
    EXPECT_EQ(editor->selectedText(), "A{;}B");
    // The refused save wrote nothing, not even a count of 0.
    EXPECT_FALSE(store.contains("UserPresetCount"));
}

TEST_F(PresetPanelTest, DeletingTheLastUserPresetSelectsTheEntryBeforeTheSeparator)
{
    Block block(settings);
    block.choose(5);
    block.changeOption();
    QTest::mouseClick(block.widgets.save, Qt::LeftButton);

    // Closing the question counts as "No".
    clickAndAnswer(block.widgets.remove, QDialogButtonBox::NoButton);
    EXPECT_EQ(block.widgets.presets->count(), 18) << "a dismissed question keeps the preset";
    clickAndAnswer(block.widgets.remove, QDialogButtonBox::No);
    EXPECT_EQ(block.widgets.presets->count(), 18);

    // The removed preset was at 17, and the entry before it, 16, is the separator, which cannot be
    // selected. The selection therefore goes on to 15, whose values are put into the form.
    clickAndAnswer(block.widgets.remove, QDialogButtonBox::Yes);
    EXPECT_EQ(block.widgets.presets->count(), 17);
    EXPECT_EQ(block.text(), "W210mm A4 B");
    EXPECT_EQ(block.form.values, (FormValues{1, 210, 245, sizeUnitMillimetres, 300, 0, 60}));
    EXPECT_FALSE(block.widgets.remove->isEnabled());
    EXPECT_EQ(block.panel->presetList().userPresetCount(), 0);
}

TEST_F(PresetPanelTest, ASecondWindowOnTheSameSettingsShowsTheSavedPresetsAndSelection)
{
    {
        Block first(settings);
        first.choose(11);
        first.changeOption();
        QTest::mouseClick(first.widgets.save, Qt::LeftButton);
        // This choice is not written to the settings: the second window still starts on the preset
        // saved just before, at 17.
        first.choose(2);
    }
    {
        Block second(settings);
        ASSERT_EQ(second.widgets.presets->count(), 18);
        EXPECT_EQ(second.widgets.presets->itemText(firstUserPreset), "Web (1)");
        EXPECT_EQ(second.text(), "Web (1)");
        EXPECT_EQ(second.form.values.unit, sizeUnitPixels);
        second.choose(2);
        second.changeOption();
        // Has to come after choose(), because showing a percent preset overwrites the scale.
        second.form.scale = 250;
        second.panel->savePresets();
    }
    Block third(settings);
    EXPECT_EQ(third.widgets.presets->currentIndex(), 2);
    EXPECT_TRUE(third.editable());
    EXPECT_EQ(third.text(), "200% B (1)");
    EXPECT_TRUE(third.widgets.save->isEnabled());
    EXPECT_FALSE(third.widgets.remove->isEnabled());
    // Denoise 1 is the second window's change. The size 250 was set just as its scale, so
    // savePresets() must have taken it from lastScale().
    EXPECT_EQ(third.form.values, (FormValues{1, 250, 250, sizeUnitPercent, 300, 1, 60}));
}

TEST_F(PresetPanelTest, ScriptParametersSelectAPresetOrAreShownAsAChangedOriginal)
{
    Block block(settings);
    block.choose(14);
    block.changeOption();
    QTest::mouseClick(block.widgets.save, Qt::LeftButton);
    // Moves the selection away, so that the following calls have to change it themselves.
    block.choose(5);

    block.panel->applyParams(ScriptParams{});
    EXPECT_EQ(block.text(), "Original");
    EXPECT_FALSE(block.editable());

    ScriptParams userEqual;
    // Parameters made from the saved preset itself are sure to match it.
    presetToParams(block.panel->presetList().presets[firstUserPreset], userEqual);
    block.panel->applyParams(userEqual);
    EXPECT_EQ(block.widgets.presets->currentIndex(), firstUserPreset);
    EXPECT_FALSE(block.editable());
    EXPECT_TRUE(block.widgets.remove->isEnabled());
    EXPECT_EQ(block.form.values.denoise, 1);
    // A match goes through showPreset(), which the denoise value of 1 confirms, and not through
    // showParams().
    EXPECT_FALSE(block.form.shownParams);

    ScriptParams other = userEqual;
    // No preset in the list has denoise 7, so the panel leaves entry 17, selects "Original" as
    // changed and hands the parameters to showParams().
    other.denoise = 7;
    block.panel->applyParams(other);
    EXPECT_EQ(block.widgets.presets->currentIndex(), 0);
    EXPECT_TRUE(block.editable());
    EXPECT_EQ(block.text(), "Original (1)") << "never an empty box";
    EXPECT_TRUE(block.widgets.save->isEnabled());
    EXPECT_TRUE(block.widgets.reset->isEnabled());
    EXPECT_FALSE(block.widgets.remove->isEnabled());
    ASSERT_TRUE(block.form.shownParams);
    EXPECT_EQ(block.form.shownParams->denoise, 7);
    EXPECT_TRUE(block.panel->presetList().presetChanged);
}

TEST_F(PresetPanelTest, AStoredChangedPresetInAnotherUnitIsShownInPercent)
{
    // A changed preset that was never saved: the list holds no "Mine", the name comes from this
    // record alone.
    PresetRecord screen{"Mine", presetVersion, {}};
    storeFormInPreset(screen, {2, 3000, 2000, sizeUnitPixels, 240, 4, 20});
    QString text;
    format_record_string(screen, text);
    settings.setValue("UserCurrentPreset", 7);
    settings.setValue("UserChangedPreset", true);
    settings.setValue("UserScreenPreset", text);

    // Built after the settings are written, because the constructor's start() reads them.
    Block block(settings);
    EXPECT_EQ(block.widgets.presets->currentIndex(), 7);
    EXPECT_TRUE(block.editable());
    EXPECT_EQ(block.text(), "Mine");
    // The 3000 x 2000 pixels give way to 100 x 100 percent; model, resolution, denoise and
    // sharpness come from the record unchanged.
    EXPECT_EQ(block.form.values, (FormValues{2, 100, 100, sizeUnitPercent, 240, 4, 20}));
    // Bringing back a changed preset is not reported as a choice, whereas a fresh start reports
    // one.
    EXPECT_EQ(block.chosen->count(), 0);
}

// Gives the built-in "Web" another name.
class PresetNameTranslator : public QTranslator {
public:
    // A null string tells Qt that there is no translation here, so the other names keep their
    // source text.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return QByteArray(context) == presetNameContext && QByteArray(sourceText) == "Web" ? QStringLiteral("Netz")
                                                                                            : QString();
    }
    // A translator that has loaded no file counts as empty, so this one has to say that it has
    // translations.
    bool isEmpty() const override { return false; }
};

TEST_F(PresetPanelTest, BuiltInNamesAreShownAndProposedInTheCurrentLanguage)
{
    PresetNameTranslator translator;
    // Installed before the block is built, so the list is filled with the translated name.
    QCoreApplication::installTranslator(&translator);
    Block block(settings);
    EXPECT_EQ(block.widgets.presets->itemText(11), "Netz");
    block.choose(11);
    block.changeOption();
    EXPECT_EQ(block.text(), "Netz (1)");

    QCoreApplication::removeTranslator(&translator);
    // Renames the entries in place. The edited text is the user's by now and is left alone, even
    // though its base name has changed.
    block.panel->retranslate();
    EXPECT_EQ(block.widgets.presets->itemText(11), "Web");
    EXPECT_EQ(block.text(), "Netz (1)") << "the proposed name stays";
    EXPECT_EQ(block.widgets.presets->itemText(16), "") << "the separator stays";
    EXPECT_EQ(block.widgets.presets->count(), 17);
}

} // namespace
