/*
 * Shows the stored options in a dialog and writes them back when OK is pressed. The constructor
 * fills the controls and remembers the style and scale shown, so on_btnOk_clicked can tell whether
 * the look has to be applied again. Reset changes controls only, so Cancel still discards it.
 */
#include "mainwindow/OptionsUI.h"

#include "ui_OptionsUI.h"

#include "application/VemraApplication.h"
#include "style/StyleCatalogue.h"
#include "style/UiScale.h"

#include <QScreen>

namespace {

// Title bar with icon, title and close button, and room reserved for it in the layout.
constexpr int optionsDialogFlags = 29;
constexpr int reservedTitleFlag = 32;

// Each row holds the text shown and the value stored under "showHints". The text is only marked
// for translation here and translated when the combo is filled.
const char* const hintPlaces[][2] = {
    {QT_TRANSLATE_NOOP("OptionsUIClass", "Under Settings Panel"), "right"},
    {QT_TRANSLATE_NOOP("OptionsUIClass", "Under Image Window"), "left"},
    {QT_TRANSLATE_NOOP("OptionsUIClass", "Hide"), "hide"},
};

// Data the combo does not hold leaves the current entry selected.
void selectByData(QComboBox* combo, const QVariant& data)
{
    const int index = combo->findData(data);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

OptionsUI::OptionsUI(QWidget* parent, Vemra::SettingsGroupRW settingsRoot)
    : FileOptionsDialog(parent, optionsDialogFlags), ui(std::make_unique<Ui::OptionsUIClass>()),
      settings(std::move(settingsRoot))
{
    ui->setupUi(this);
    reserveTitleBar(ui->mainLayout, reservedTitleFlag);
    // The separators are one plain pixel in the skin's line colour, as in the main window.
    Vemra::Style::makeSeparatorLine(ui->line, true);
    Vemra::Style::makeSeparatorLine(ui->line_2, true);

    if (auto* application = VemraApplication::instance())
        application->fillLanguageCombo(ui->langCombo);
    // Only the factors at which the window it serves still fits its screen.
    const QWidget* served = parent ? parent->window() : nullptr;
    if (const QScreen* screen = served ? served->screen() : nullptr)
        Vemra::Style::fillScaleCombo(ui->scaleCombo, Vemra::Style::offeredUiScales(Vemra::Style::baseMinimumSize(served), screen->availableGeometry().size()));
    else
        Vemra::Style::fillScaleCombo(ui->scaleCombo);
    Vemra::Style::fillStyleCombo(ui->styleCombo);
    // Read after both combos are filled, as these are the values OK compares with.
    shownStyle = ui->styleCombo->currentData().toString();
    shownScale = ui->scaleCombo->currentData().toDouble();

    ui->chkAutoRun->setChecked(settings.value(QStringLiteral("autorun"), false).toBool());
    (settings.value(QStringLiteral("InitZoom"), true).toBool() ? ui->btnZoom100 : ui->btnZoomFit)->setChecked(true);
    ui->widgetRecent->hide();
    ui->chkLockTopPanel->setChecked(settings.value(QStringLiteral("Topbar/LockPanel"), true).toBool());
    for (const auto& place : hintPlaces)
        ui->hintsCombo->addItem(QCoreApplication::translate("OptionsUIClass", place[0]), QString::fromLatin1(place[1]));
    selectByData(ui->hintsCombo, settings.value(QStringLiteral("showHints"), QStringLiteral("right")).toString());
}

OptionsUI::~OptionsUI() = default;

// Stores the choices and closes the dialog. The language is switched only if an entry is selected.
void OptionsUI::on_btnOk_clicked()
{
    if (auto* application = VemraApplication::instance(); application && ui->langCombo->currentIndex() >= 0)
        application->switchLanguage(ui->langCombo->currentData().toString());

    const QString style = ui->styleCombo->currentData().toString();
    const double scale = ui->scaleCombo->currentData().toDouble();
    settings.setValue(QStringLiteral("Style"), style);
    settings.setValue(QStringLiteral("UIScale"), scale);
    // Exact comparison of the scales is enough: both numbers come from the same combo's data, so
    // an untouched choice compares equal. Changing either one applies style and scale together.
    if (style != shownStyle || scale != shownScale)
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(style), scale);

    settings.setValue(QStringLiteral("autorun"), ui->chkAutoRun->isChecked());
    settings.setValue(QStringLiteral("InitZoom"), ui->btnZoom100->isChecked());
    settings.setValue(QStringLiteral("Topbar/LockPanel"), ui->chkLockTopPanel->isChecked());
    settings.setValue(QStringLiteral("showHints"), ui->hintsCombo->currentData());
    accept();
}

void OptionsUI::on_btnCancel_clicked()
{
    reject();
}

// Puts the defaults into the controls and stores nothing until OK. The language is left as chosen.
// The values match the fallbacks the constructor uses for missing settings, such as "right" for
// the hints.
void OptionsUI::on_btnReset_clicked()
{
    selectByData(ui->styleCombo, Vemra::Style::defaultStyleName());
    ui->scaleCombo->setCurrentIndex(0);
    ui->chkAutoRun->setChecked(false);
    ui->btnZoom100->setChecked(true);
    ui->chkLockTopPanel->setChecked(true);
    selectByData(ui->hintsCombo, QStringLiteral("right"));
}
