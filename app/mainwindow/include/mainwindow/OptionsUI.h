#pragma once
// The preferences dialog: interface language, interface scale, skin, initial zoom, autorun,
// where the hints go and whether the top panel is locked.
//
// It shows the settings in force and writes nothing until OK: OK switches the language, stores
// every choice and installs the skin anew only when the skin or the scale changed, so an
// unchanged OK keeps the skin object in use. Cancel (also after Default) leaves the settings
// untouched. GUI thread only.

#include "gui/dialogs/FileOptionsDialog.h"
#include "kernel/SettingsGroup.h"

#include <memory>

namespace Ui {
class OptionsUIClass;
}

class OptionsUI : public Vemra::GUI::FileOptionsDialog {
    Q_OBJECT
public:
    OptionsUI(QWidget* parent, Vemra::SettingsGroupRW settings);
    ~OptionsUI() override;

    Ui::OptionsUIClass& form() { return *ui; }

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
    void on_btnReset_clicked();

private:
    std::unique_ptr<Ui::OptionsUIClass> ui;
    Vemra::SettingsGroupRW settings;
    QString shownStyle;
    double shownScale = 0.0;
};
