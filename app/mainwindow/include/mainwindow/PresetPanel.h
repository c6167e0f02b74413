#pragma once
// The preset block of the window: the preset list with its Save, Delete and Reset buttons,
// the "changed" state, and the form the presets fill and are read from.
//
// A preset chosen, reset, saved or matched by script parameters is unchanged: the list is
// not editable and only Delete (for a user preset) is enabled. Any option change, and a size
// entry that leaves the form with another size than the preset's, makes it changed: the list becomes editable and shows a name for a new preset (a built-in name
// with the first free " (n)"), Save and Reset are enabled, Delete is not. Save refuses a
// name that a record string cannot carry.
//
// GUI thread only; the widgets, the form and the settings' store outlive the panel.

#include "mainwindow/Presets.h"

#include "kernel/SettingsGroup.h"

#include <QObject>

class QComboBox;
class QPushButton;

// The form the presets are put into and read from.
class PresetForm {
public:
    virtual ~PresetForm() = default;
    virtual FormValues formValues() const = 0;
    // Shows a preset's values, its size through the size fields, and adjusts the scale.
    virtual void showPreset(const FormValues& values) = 0;
    // Shows script parameters: model, denoise, the sharpness factor and the size.
    virtual void showParams(const ScriptParams& params) = 0;
    // The scale the size fields were last filled from, percent.
    virtual double lastScale() const = 0;
};

struct PresetWidgets {
    QComboBox* presets = nullptr;
    QPushButton* save = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* reset = nullptr;
};

class PresetPanel : public QObject {
    Q_OBJECT
public:
    PresetPanel(const PresetWidgets& widgets, PresetForm& form, const Vemra::SettingsGroupRW& settings,
                QObject* parent);

    // Loads the presets from the settings, fills the list and shows the current preset, or
    // the stored changed parameters (in percent); then connects the widgets.
    void start();
    // Selects the preset that the script parameters ask for, or shows them as changed
    // parameters under the name proposed for a changed "Original".
    void applyParams(const ScriptParams& params);
    // The form changed an option; ignored while a preset is being shown.
    void optionValueChanged(bool startRun);
    // A size entry was finished: a size other than the unchanged preset's makes it changed
    // (without a preview: the entry starts its own), so the list never names a preset whose
    // size is not the one in effect.
    void sizeEntered();
    // Writes the user presets and the selection, with the form's values while changed.
    void savePresets();
    // The built-in names in the current language.
    void retranslate();

    const PresetList& presetList() const { return list; }
    bool isShowingPreset() const { return loadingPreset; }

signals:
    // A preset was chosen or reset: a new preview is due.
    void presetChosen();
    // An option changed; startRun asks for a new preview.
    void parametersChanged(bool startRun);

private:
    void comboPresetsChanged(int index);
    void savePresetClicked();
    void deletePresetClicked();
    void resetParamClicked();

    void fillPresetCombo();
    QString displayName(int index) const;
    void applyPresetRecord(const PresetRecord& preset);
    void setChangedState(bool changed, int index);

    PresetWidgets widgets;
    PresetForm& form;
    Vemra::SettingsGroupRW settings;
    PresetList list;
    bool loadingPreset = false;
};
