#pragma once
// The program's colour chooser: a hue and saturation field with a value strip, a hexadecimal
// entry, the current colour beside the last two accepted ones, channel rows for RGB, Lab,
// HSL, Grayscale or CMYK (chosen from the title bar's menu), an eyedropper that takes one
// screen pixel, and 16 custom colours. The last two accepted colours and the custom colours
// live in the settings group "ColorDialog".
//
// Modal through getColor; modeless through openModeless with a colour source, while which
// the rest of the application becomes a colour-picking surface (ColorDialogEntries.h).
// The dialog filters the whole application's events for its lifetime. GUI thread only.

#include "gui/color/ColorExchange.h"
#include "gui/dialogs/FileOptionsDialog.h"

#include <QCursor>
#include <QList>
#include <QMenu>

#include <array>

class QAction;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace Vemra::GUI {

class ColorCell;
class ColorDialogSource;
class ColorLabel;
class ColorLuminancePicker;
class ColorPicker;
class SliderAndSpinBox;

// The fully saturated colour of a hue (361 and above wrap).
QColor hueColor(int hue);

class ColorDialog : public FileOptionsDialog {
    Q_OBJECT
public:
    enum Mode { ModeRGB, ModeLab, ModeHSL, ModeGray, ModeCMYK };
    static constexpr int CellCount = 16;

    explicit ColorDialog(ColorDialogSource* source, QWidget* parent = nullptr);
    ~ColorDialog() override;

    void setColor(const GUI::ColorExchange& color);
    const GUI::ColorExchange& currentColor() const { return current; }
    // The accepted colour, or transparent black.
    const GUI::ColorExchange& resultColor() const { return result; }
    int mode() const { return colorMode; }

    // Runs a modal dialog. Returns the accepted colour, else transparent black; accepted
    // tells the two apart (an accepted colour may be transparent black too).
    static GUI::ColorExchange getColor(const GUI::ColorExchange& initial, QWidget* parent,
                                               const QString& title, bool* accepted = nullptr);

    // A self-deleting modeless dialog that sends the chosen colour to the receiver's slot
    // onColorSelected(Vemra::GUI::ColorExchange).
    static ColorDialog* openModeless(const GUI::ColorExchange& color, QWidget* receiver,
                                     const QString& title, ColorDialogSource* source);
    // True while a modeless dialog opened by openModeless has not finished.
    static bool modelessOpen();

    SliderAndSpinBox* channelRow(int index) const { return rows.at(size_t(index)); }
    ColorCell* customCell(int index) const { return cells.at(index); }
    bool isEyedropperArmed() const { return armed; }
    // The title-bar menu's action of a mode.
    QAction* modeAction(int m) const { return modeActions.at(size_t(m)); }
    // False where the platform cannot read the screen: the eyedropper is then disabled.
    static bool canSampleScreen();

signals:
    void colorSelected(Vemra::GUI::ColorExchange color);

public slots:
    void done(int r) override;

private slots:
    void setNewHsv(int h, int s, int v);
    void onColorValueChanged();
    void onTextChanged(const QString& text);
    void onColorSelected(Vemra::GUI::ColorExchange color);
    void onActiveCell();
    void on_btAddToCustomColors_clicked(bool used);
    void onColorLabelDoubleClick(Vemra::GUI::ColorExchange color);
    void onEyedropperToggled(bool checked);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void loadSettings();
    void saveSettings();
    void createModeMenu();
    void switchMode(int newMode);
    void updateChannels(bool switching);
    void updateHexText();
    void updatePickers();
    void showCurrent();
    void placeBelowParent();

    void takeSample();
    void disarmEyedropper();
    bool routeModelessInput(QObject* object, QEvent* event);
    bool isInside(const QObject* object) const;
    void showPickingCursor();
    void restorePickingCursor();
    void releaseModelessFlag();

    ColorDialogSource* source;
    bool sourceIdle = true;
    bool holdsModelessFlag = false;
    GUI::ColorExchange result;
    GUI::ColorExchange current;
    int colorMode = ModeRGB;
    int activeCell = 0;
    QList<ColorCell*> cells;
    QCursor eyedropperCursor;
    bool pickingCursorShown = false;
    bool armed = false;
    std::array<QAction*, 5> modeActions{};
    std::array<SliderAndSpinBox*, 4> rows{};
    QList<QColor> hueColors;
    QMenu modeMenu;

    ColorPicker* colorPicker = nullptr;
    ColorLuminancePicker* luminancePicker = nullptr;
    QLineEdit* lineEditHex = nullptr;
    ColorLabel* colorLabel = nullptr;
    ColorLabel* colorLabelLast = nullptr;
    ColorLabel* colorLabelPrelast = nullptr;
    QPushButton* eyedropperButton = nullptr;
    QGridLayout* cellGrid = nullptr;
};

} // namespace Vemra::GUI
