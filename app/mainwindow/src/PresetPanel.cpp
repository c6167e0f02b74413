/*
 * Keeps a preset combo box, its Save, Delete and Reset buttons and the parameter form in step with
 * the stored preset list. A row of the combo box and its record in list.presets share one index,
 * so each insertion or removal is made in both. Choosing a row pushes its record into the form,
 * while an edit in the form marks the preset as changed and makes the box editable for a new name.
 * The flag loadingPreset separates the two directions: while it is set, change reports from the
 * form are ignored. start() has to run first, as it loads the list, fills the box and connects the
 * signals.
 */
#include "mainwindow/PresetPanel.h"

#include "gui/dialogs/VemraMessageBox.h"
#include "gui/dialogs/WarningDlg.h"
#include "gui/WidgetHelpers.h"
#include "pluginapi/GrandisorTerms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Any answer but Yes counts as no, closing the dialog included. The question is looked up in the
// "PluginUI" context, so callers mark it with that same context.
bool askedYes(QWidget* parent, const char* question)
{
    const int answer = WarningDlg::exec(parent, QCoreApplication::translate("PluginUI", question),
                                        QCoreApplication::translate("PluginUI", "Warning"));
    return answer == QDialogButtonBox::Yes;
}

} // namespace

PresetPanel::PresetPanel(const PresetWidgets& widgets, PresetForm& form, const Vemra::SettingsGroupRW& settings,
                         QObject* parent)
    : QObject(parent), widgets(widgets), form(form), settings(settings)
{
}

void PresetPanel::start()
{
    // With the default policy, Enter on a typed name would append a row that has no record in
    // list.presets, and the shared index would break.
    widgets.presets->setInsertPolicy(QComboBox::NoInsert);
    widgets.presets->setDuplicatesEnabled(true);
    setComboEditable(widgets.presets, false);
    list.load(settings);
    fillPresetCombo();
    widgets.presets->setCurrentIndex(list.currentPreset);
    if (!list.presetChanged) {
        comboPresetsChanged(list.currentPreset);
    } else {
        // The last session ended with unsaved changes, so the form is rebuilt from the stored
        // screen text. If that text is empty, the record keeps the name "Default" and no pairs,
        // and the form shows the fallback values of presetFormValues().
        PresetRecord screen{QStringLiteral("Default"), presetVersion, {}};
        parse_record_string(screen, list.screenPreset);
        // A size in another unit is replaced by the form's last scale in percent, the same form in
        // which savePresets() writes it.
        if (record_get_int(screen, keyScaleUnit, sizeUnitPercent) != sizeUnitPercent)
            setSizeInPercent(screen, form.lastScale());
        applyPresetRecord(screen);
        // Comes before setEditText(), which has no effect on a combo box that is not editable.
        setChangedState(true, list.currentPreset);
        widgets.presets->setEditText(screen.name);
    }
    // activated() is emitted for a choice by the user, not for setCurrentIndex(), so the code here
    // can move the current row without loading a preset by accident.
    connect(widgets.presets, qOverload<int>(&QComboBox::activated), this, &PresetPanel::comboPresetsChanged);
    connect(widgets.save, &QPushButton::clicked, this, &PresetPanel::savePresetClicked);
    connect(widgets.remove, &QPushButton::clicked, this, &PresetPanel::deletePresetClicked);
    connect(widgets.reset, &QPushButton::clicked, this, &PresetPanel::resetParamClicked);
}

// Only built-in names are translation keys. A user's name is shown as typed, even if it happens to
// equal one of those keys.
QString PresetPanel::displayName(int index) const
{
    const QString& name = list.presets[index].name;
    return index < list.builtinPresetCount ? translate_label(name, presetNameContext) : name;
}

void PresetPanel::fillPresetCombo()
{
    widgets.presets->clear();
    for (int index = 0; index < list.presets.size(); ++index) {
        // A nameless record becomes a separator that takes up a row of its own, which keeps later
        // rows at the index of their records.
        if (list.presets[index].name.isEmpty())
            widgets.presets->insertSeparator(index);
        else
            widgets.presets->addItem(displayName(index));
    }
}

void PresetPanel::retranslate()
{
    // Renaming the current item rewrites the edit line: a name typed or proposed for a new
    // preset stays.
    const bool editing = widgets.presets->isEditable();
    const QString typed = widgets.presets->currentText();
    for (int index = 0; index < list.builtinPresetCount; ++index)
        if (!list.presets[index].name.isEmpty())
            widgets.presets->setItemText(index, displayName(index));
    if (editing)
        widgets.presets->setEditText(typed);
}

// Filling the form can report each field as changed. The flag makes optionValueChanged() and
// sizeEntered() return at once, otherwise loading a preset would mark it as changed.
void PresetPanel::applyPresetRecord(const PresetRecord& preset)
{
    loadingPreset = true;
    form.showPreset(presetFormValues(preset));
    loadingPreset = false;
}

// Changed: editable, Save and Reset enabled, Delete disabled. Unchanged: not editable, only
// Delete enabled, for a user preset.
void PresetPanel::setChangedState(bool changed, int index)
{
    widgets.save->setEnabled(changed);
    widgets.reset->setEnabled(changed);
    widgets.remove->setEnabled(!changed && list.isUserPreset(index));
    setComboEditable(widgets.presets, changed);
}

// Makes a row current and discards unsaved edits. Reset and Delete also end here, because they
// need the same sequence: state first, then buttons, then form, then the signal. An index outside
// the box or the list changes nothing.
void PresetPanel::comboPresetsChanged(int index)
{
    if (index < 0 || index >= widgets.presets->count() || index >= list.presets.size())
        return;
    list.currentPreset = index;
    list.presetChanged = false;
    setChangedState(false, index);
    applyPresetRecord(list.presets[index]);
    emit presetChosen();
}

void PresetPanel::optionValueChanged(bool startRun)
{
    if (loadingPreset)
        return;
    list.presetChanged = true;
    // Only the first edit after loading gets in here. Later edits find the box already editable
    // and leave the name alone, so a name the user is typing is not overwritten.
    if (!widgets.presets->isEditable()) {
        const int index = widgets.presets->currentIndex();
        setChangedState(true, index);
        // A built-in preset cannot be overwritten, so a free name is proposed: "Web" becomes "Web
        // (1)". A user preset keeps its own name, and Save then offers to overwrite it.
        if (index >= 0 && index < list.builtinPresetCount)
            widgets.presets->setEditText(unique_name(list.presets, displayName(index)));
    }
    emit parametersChanged(startRun);
}

// Called for a size that may have been confirmed without being altered. Width and unit are
// compared with the current preset: 200.004 against 200 differs by less than 0.005 and counts as
// unchanged, while 200.01 goes on to optionValueChanged().
void PresetPanel::sizeEntered()
{
    if (loadingPreset || list.presetChanged || list.currentPreset < 0 || list.currentPreset >= list.presets.size())
        return;
    const FormValues preset = presetFormValues(list.presets[list.currentPreset]);
    const FormValues shown = form.formValues();
    // Half the finest step a size field shows.
    constexpr double sameSize = 0.005;
    if (shown.unit == preset.unit && std::abs(shown.width - preset.width) < sameSize)
        return;
    optionValueChanged(false);
}

// With no current row it falls back to the first preset. The explicit call is needed because
// setCurrentIndex() does not emit the signal that loads a preset.
void PresetPanel::resetParamClicked()
{
    int index = widgets.presets->currentIndex();
    if (index < 0) {
        index = 0;
        widgets.presets->setCurrentIndex(0);
    }
    comboPresetsChanged(index);
}

void PresetPanel::savePresetClicked()
{
    QString name = widgets.presets->currentText();
    if (!widgets.presets->isEditable() || name.isEmpty())
        return;
    QWidget* window = widgets.presets->window();
    if (!canCarryText(name)) {
        VemraMessageBox::warning(
            window, QCoreApplication::translate("PluginUI", "Warning"),
            QCoreApplication::translate("PluginUI", "A preset name cannot contain \"{;}\", \"{=}\" or \";version=1.0;\"."));
        widgets.presets->lineEdit()->selectAll();
        return;
    }

    // The current row is tried before the others, since two rows may show the same name and the
    // user means the selected one. Otherwise the first row with that name is taken, and -1 means
    // the name is new.
    int found = -1;
    const int current = widgets.presets->currentIndex();
    if (current >= 0 && current < list.presets.size() && displayName(current) == name)
        found = current;
    for (int index = 0; found < 0 && index < list.presets.size(); ++index)
        if (!list.presets[index].name.isEmpty() && displayName(index) == name)
            found = index;

    int target = -1;
    if (list.isUserPreset(found)) {
        if (!askedYes(window, QT_TRANSLATE_NOOP("PluginUI", "Overwrite this preset?"))) {
            widgets.presets->lineEdit()->selectAll();
            return;
        }
        target = found;
    } else {
        // The name belongs to a built-in preset, so the copy gets a number, as in "Web (1)". A
        // name found nowhere is used as it stands.
        if (found >= 0)
            name = unique_name(list.presets, name);
        // Appended to the list and the box together, so the last index is the same in both.
        list.presets.append({name, presetVersion, {}});
        widgets.presets->addItem(name);
        target = list.presets.size() - 1;
    }

    // The changed flag is cleared before savePresets(), which would otherwise also store the form
    // as an unsaved screen preset.
    list.currentPreset = target;
    list.presetChanged = false;
    storeFormInPreset(list.presets[target], form.formValues());
    widgets.presets->setCurrentIndex(target);
    setChangedState(false, target);
    savePresets();
}

void PresetPanel::deletePresetClicked()
{
    const int index = widgets.presets->currentIndex();
    if (!list.isUserPreset(index))
        return;
    // Closing the question without an answer keeps the preset.
    if (!askedYes(widgets.presets->window(), QT_TRANSLATE_NOOP("PluginUI", "Delete this preset?")))
        return;
    list.presets.removeAt(index);
    widgets.presets->removeItem(index);
    // The box picks a new current row by itself after the removal. An empty box has none, and then
    // only the state of the buttons is set.
    const int current = widgets.presets->currentIndex();
    if (current < 0) {
        setChangedState(true, current);
        return;
    }
    // That row is the separator, which holds no preset. With 17 built-in records it is row 16:
    // deleting the user preset at 17 can land there, and one step back gives 15, the last real
    // built-in.
    if (current == list.builtinPresetCount - 1)
        widgets.presets->setCurrentIndex(current - 1);
    comboPresetsChanged(widgets.presets->currentIndex());
}

// Shows parameters that come from outside the form. If they equal a preset, its record is loaded
// and the box is locked to it; if not, the first preset stands in as the changed one and the form
// takes the parameters themselves.
void PresetPanel::applyParams(const ScriptParams& params)
{
    const int match = list.match(params);
    list.currentPreset = match < 0 ? 0 : match;
    list.presetChanged = match < 0;
    widgets.presets->setCurrentIndex(list.currentPreset);
    setChangedState(list.presetChanged, list.currentPreset);
    if (match >= 0) {
        applyPresetRecord(list.presets[match]);
        return;
    }
    loadingPreset = true;
    form.showParams(params);
    loadingPreset = false;
    // Parameters of no preset are a changed "Original": the list proposes its next free name
    // as for any change, never an empty box.
    widgets.presets->setEditText(unique_name(list.presets, displayName(list.currentPreset)));
}

void PresetPanel::savePresets()
{
    list.screenPreset.clear();
    if (list.presetChanged) {
        PresetRecord screen{QStringLiteral("Default"), presetVersion, {}};
        // The order matters: the form's values go in first, then the last scale in percent
        // replaces their width, height and unit. The name is the text in the box, which start()
        // puts back there.
        storeFormInPreset(screen, form.formValues());
        setSizeInPercent(screen, form.lastScale());
        screen.name = widgets.presets->currentText();
        format_record_string(screen, list.screenPreset);
    }
    list.save(settings);
}
