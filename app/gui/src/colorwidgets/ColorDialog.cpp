/*
 * Runs a colour dialog in which sliders, a hex field, a hue and saturation picker, a luminance
 * strip and saved cells edit one colour, `current`. An input handler writes `current` first and
 * then refreshes other views from it, with signals blocked so that a refresh doesn't come back as
 * a new edit. The colour mode decides which rows show and how their whole numbers map to
 * components. done settles the result and announces an accepted colour. The destructor writes the
 * settings: the custom cells in either case, the recent colours after acceptance.
 */
#include "gui/colorwidgets/ColorDialog.h"

#include "gui/colorwidgets/ColorSet.h"
#include "gui/colorwidgets/ColorWidgets.h"
#include "gui/controls/SliderAndSpinBox.h"
#include "gui/CursorLoader.h"
#include "gui/dialogs/PopupDialog.h"
#include "gui/WidgetHelpers.h"
#include "gui/WidgetSettings.h"
#include "kernel/Rounding.h"
#include "style/StyleIcons.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Vemra::GUI {

using DataStorage::PixelFormat;

namespace {

const QString settingsGroupName = QStringLiteral("ColorDialog");
// Maps a Lab component of 0 to 1 onto the two chroma rows, which run from -128 to 127. Row value 0
// becomes 128 / 255.99609375, about 0.500008, and updateChannels scales that back to 128 and
// subtracts 128 to give 0 again.
constexpr float labChromaScale = 255.99609375f;

// Channel masks of the float pixels the rows are read from and written to.
constexpr unsigned rgbMask = 0x1c;
constexpr unsigned labMask = 0xe00;
constexpr unsigned grayMask = 0x2;
constexpr unsigned cmykMask = 0x1e0;

QRgb storedRgb(const ColorExchange& color)
{
    // rgb() reports full alpha, so translucency isn't kept in the settings.
    return color.toQColor({}).rgb();
}

ColorExchange storedColor(const SettingsGroupRO& group, const QString& key)
{
    // A missing key gives white, while an entry that isn't a number reads as 0, which is black.
    return ColorExchange(QColor::fromRgb(QRgb(group.value(key, 0xFFFFFFFFu).toUInt())));
}

// The colour of float components of a layout, in the profile of `like`.
ColorExchange colorFromComponents(unsigned mask, const float* components, const ColorExchange& like)
{
    return ColorExchange(PixelFormat(mask, DataStorage::TypeFloat), like.profile(), components);
}

std::array<float, 4> componentsIn(unsigned mask, const ColorExchange& color)
{
    // Four slots fit the widest layout used here, CMYK, and start at zero so that those a smaller
    // layout doesn't fill are still defined.
    std::array<float, 4> components{};
    DataStorage::XFormOptions options;
    options.intent = 0;
    color.convertTo(PixelFormat(mask, DataStorage::TypeFloat), {}, components.data(), options);
    return components;
}

QLabel* labelWithoutAntialiasing(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setStyleStrategy(QFont::NoAntialias);
    label->setFont(font);
    return label;
}

ColorLabel* swatch(QWidget* parent, const char* name, const QString& tip)
{
    auto* label = new ColorLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(55, 55);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setToolTip(tip);
    return label;
}

} // namespace

// Gives the fully saturated colour of a hue by ramping one channel in each 60 degree sector while
// the other two stay at 0 or 255. Hue 90 gives red (1 - 30 / 60) * 255 = 127, so (127, 255, 0).
// 360 is kept and ends at red, while 361 wraps to 1. Qt reports hue -1 for a gray; green then
// comes out as -4, the range check fails and the returned colour is invalid.
QColor hueColor(int hue)
{
    const int h = hue >= 361 ? hue % 360 : hue;
    const float f = float(h);
    int r, g, b;
    if (h <= 60) {
        r = 255, g = int(f / 60 * 255), b = 0;
    } else if (h <= 120) {
        r = int((1 - (f - 60) / 60) * 255), g = 255, b = 0;
    } else if (h <= 180) {
        r = 0, g = 255, b = int((f - 120) / 60 * 255);
    } else if (h <= 240) {
        r = 0, g = int((1 - (f - 180) / 60) * 255), b = 255;
    } else if (h <= 300) {
        r = int((f - 240) / 60 * 255), g = 0, b = 255;
    } else {
        r = 255, g = 0, b = int((1 - (f - 300) / 60) * 255);
    }
    QColor colour;
    if (r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255)
        colour.setRgb(r, g, b, 255);
    return colour;
}

ColorDialog::ColorDialog(ColorDialogSource* colorSource, QWidget* parent)
    : FileOptionsDialog(parent, 0x9D), source(colorSource), result(2), current(QColor(Qt::white)), modeMenu(this)
{
    // The form comes first because the rest of the constructor works on its widgets and layouts.
    buildForm();
    qApp->installEventFilter(this);

    hueColors = {QColor(255, 0, 0),   QColor(255, 127, 0), QColor(255, 255, 0), QColor(127, 255, 0),
                 QColor(0, 255, 0),   QColor(0, 255, 127), QColor(0, 255, 255), QColor(0, 127, 255),
                 QColor(0, 0, 255),   QColor(127, 0, 255), QColor(255, 0, 255)};

    Style::setStyledIcon(eyedropperButton, "tools/eyedropper", "ToolType", QSize());
    eyedropperButton->setCheckable(true);
    eyedropperButton->setEnabled(canSampleScreen());
    connect(eyedropperButton, &QPushButton::clicked, this, &ColorDialog::onEyedropperToggled);

    // Filling column by column puts cell 1 below cell 0 and cell 2 at the top of the next column.
    // The grid and `cells` grow in the same order, which lets onActiveCell use a grid index as a
    // cell index.
    for (int column = 0; column < 8; ++column) {
        for (int row = 0; row < 2; ++row) {
            auto* cell = new ColorCell(this);
            cellGrid->addWidget(cell, row, column);
            cells.append(cell);
            connect(cell, &ColorCell::colorSelected, this, &ColorDialog::onColorSelected);
            connect(cell, &ColorCell::activeCell, this, &ColorDialog::onActiveCell);
        }
    }
    // The saved colours go straight into the cells, so these must exist by now.
    loadSettings();
    eyedropperCursor = loadCursor(QStringLiteral("EyeDrop_32x32.png"), 2, 15);

    // The picker isn't connected to the dialog. Its hue and saturation go to the luminance strip,
    // which adds the third value and reports the full HSV colour to setNewHsv.
    connect(colorPicker, &ColorPicker::newCol, luminancePicker, qOverload<int, int>(&ColorLuminancePicker::setColor));
    connect(luminancePicker, &ColorLuminancePicker::newHsv, this, &ColorDialog::setNewHsv);

    auto* rowsLayout = findChild<QWidget*>(QStringLiteral("colorWidgets"))->layout();
    for (auto& row : rows) {
        row = new SliderAndSpinBox(this);
        rowsLayout->addWidget(row);
        connect(row, &SliderAndSpinBox::valueChanged, this, &ColorDialog::onColorValueChanged);
    }
    connect(lineEditHex, &QLineEdit::textChanged, this, &ColorDialog::onTextChanged);
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colorLabelLast, &ColorLabel::takeMyColor, this, &ColorDialog::onColorLabelDoubleClick);
    connect(colorLabelPrelast, &ColorLabel::takeMyColor, this, &ColorDialog::onColorLabelDoubleClick);
    adjustSize();

    // The pop-up panel the dialog opens from stays open while the dialog is used.
    if (PopupDialog* popup = popupAtOrAbove(parentWidget()))
        popup->setProperty("IgnoreAll", true);

    createModeMenu();
    // setChecked doesn't emit triggered, so the menu action alone wouldn't set up the rows, and
    // switchMode has to be called as well. Both need the actions that createModeMenu has just
    // stored.
    modeActions[ModeRGB]->setChecked(true);
    switchMode(ModeRGB);
    setMenu(&modeMenu);
}

void ColorDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ColorDialog"));
    resize(448, 261);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setWindowTitle(tr("ColorDialog"));

    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    outer->setSpacing(4);
    outer->setContentsMargins(7, 5, 7, 6);
    reserveTitleBar(outer, DialogTitleSpace);

    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    left->setSpacing(0);
    left->setContentsMargins(0, 3, 0, 3);
    colorPicker = new ColorPicker(this);
    colorPicker->setObjectName(QStringLiteral("colorPicker"));
    colorPicker->setFixedSize(222, 222);
    colorPicker->setFrameShape(QFrame::Panel);
    colorPicker->setFrameShadow(QFrame::Sunken);
    left->addWidget(colorPicker, 0, Qt::AlignTop);
    auto* hexRow = new QHBoxLayout;
    hexRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    hexRow->setSpacing(6);
    QLabel* hexLabel = labelWithoutAntialiasing(this, "label_18");
    hexLabel->setText(tr("Web Colors #"));
    lineEditHex = new QLineEdit(this);
    lineEditHex->setObjectName(QStringLiteral("lineEditHex"));
    lineEditHex->setFont(hexLabel->font());
    lineEditHex->setMouseTracking(true);
    lineEditHex->setAcceptDrops(false);
    // The mask admits up to six hexadecimal digits and turns them to upper case, the form
    // updateHexText writes.
    lineEditHex->setInputMask(QStringLiteral(">HHHHHH"));
    lineEditHex->setPlaceholderText(QString());
    lineEditHex->setCursorMoveStyle(Qt::VisualMoveStyle);
    hexRow->addWidget(hexLabel, 8);
    hexRow->addWidget(lineEditHex, 11);
    left->addLayout(hexRow);
    outer->addLayout(left);

    luminancePicker = new ColorLuminancePicker(this);
    luminancePicker->setObjectName(QStringLiteral("colorLuminancePicker"));
    luminancePicker->setFixedSize(20, 228);
    outer->addWidget(luminancePicker, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout"));
    right->setSpacing(0);
    right->setContentsMargins(2, 3, 0, 0);
    auto* swatches = new QHBoxLayout;
    swatches->setObjectName(QStringLiteral("horizontalLayout_5"));
    swatches->setSpacing(6);
    colorLabel = swatch(this, "colorLabel", tr("Current color"));
    colorLabelLast = swatch(this, "colorLabelLast", tr("Previous color"));
    colorLabelPrelast = swatch(this, "colorLabelPrelast", tr("Before the previous color"));
    swatches->addWidget(colorLabel);
    swatches->addWidget(colorLabelLast);
    swatches->addWidget(colorLabelPrelast);
    swatches->setContentsMargins(0, 0, 0, 2);
    right->addLayout(swatches);

    auto* middle = new QVBoxLayout;
    middle->setObjectName(QStringLiteral("verticalLayout_6"));
    middle->setSpacing(6);
    middle->setContentsMargins(0, 0, 0, 4);
    auto* rowsHolder = new QWidget(this);
    rowsHolder->setObjectName(QStringLiteral("colorWidgets"));
    auto* rowsLayout = new QVBoxLayout(rowsHolder);
    rowsLayout->setObjectName(QStringLiteral("slidersLayout"));
    rowsLayout->setSpacing(6);
    rowsLayout->setContentsMargins(0, 6, 0, 0);
    middle->addWidget(rowsHolder);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_11"));
    buttonRow->setSpacing(6);
    eyedropperButton = new QPushButton(this);
    eyedropperButton->setObjectName(QStringLiteral("btnSampleEyedrop"));
    eyedropperButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    eyedropperButton->setMaximumSize(30, 30);
    auto* addButton = new QPushButton(tr("Add to Custom Colors"), this);
    addButton->setObjectName(QStringLiteral("btAddToCustomColors"));
    addButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    addButton->setFocusPolicy(Qt::NoFocus);
    buttonRow->addWidget(eyedropperButton);
    buttonRow->addWidget(addButton);
    middle->addLayout(buttonRow);
    right->addLayout(middle);

    QLabel* customLabel = labelWithoutAntialiasing(this, "label_17");
    customLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    customLabel->setText(tr("Custom colors"));
    right->addWidget(customLabel);
    cellGrid = new QGridLayout;
    cellGrid->setObjectName(QStringLiteral("gridLayout"));
    cellGrid->setSpacing(6);
    cellGrid->setHorizontalSpacing(3);
    cellGrid->setVerticalSpacing(6);
    cellGrid->setContentsMargins(0, 3, 0, 7);
    right->addLayout(cellGrid);
    auto* bottom = new QVBoxLayout;
    bottom->setObjectName(QStringLiteral("verticalLayout_3"));
    bottom->setSpacing(5);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    bottom->addWidget(buttons);
    right->addLayout(bottom);
    outer->addLayout(right);

    // Connects on_btAddToCustomColors_clicked to the button of that object name, so it must run
    // after the button is created. Renaming either one breaks the link without a compile error.
    // The constructor likewise finds "colorWidgets" and "buttonBox" by name.
    QMetaObject::connectSlotsByName(this);
}

void ColorDialog::loadSettings()
{
    const SettingsGroupRW group = widgetSettingsGroup(settingsGroupName);
    colorLabelLast->color = storedColor(group, QStringLiteral("LastColor"));
    colorLabelPrelast->color = storedColor(group, QStringLiteral("PrelastColor"));
    for (int i = 0; i < CellCount; ++i) {
        cells[i]->color = storedColor(group, QStringLiteral("CustomColors/") + QString::number(i));
        cells[i]->repaint();
    }
}

void ColorDialog::saveSettings()
{
    SettingsGroupRW group = widgetSettingsGroup(settingsGroupName);
    // The qualified call is needed because the member `result` is a colour, not the dialog code.
    // On acceptance the history moves along by one: the chosen colour becomes the last, and the
    // former last becomes the one before it. A cancelled dialog leaves both entries alone.
    if (QDialog::result() == QDialog::Accepted) {
        group.setValue(QStringLiteral("LastColor"), quint32(storedRgb(colorLabel->color)));
        group.setValue(QStringLiteral("PrelastColor"), quint32(storedRgb(colorLabelLast->color)));
    }
    for (int i = 0; i < CellCount; ++i)
        group.setValue(QStringLiteral("CustomColors/") + QString::number(i), quint32(storedRgb(cells[i]->color)));
}

void ColorDialog::createModeMenu()
{
    const char* const texts[] = {QT_TRANSLATE_NOOP("ColorDialogMenu", "RGB"),
                                 QT_TRANSLATE_NOOP("ColorDialogMenu", "Lab"),
                                 QT_TRANSLATE_NOOP("ColorDialogMenu", "HSL"),
                                 QT_TRANSLATE_NOOP("ColorDialogMenu", "Grayscale"),
                                 QT_TRANSLATE_NOOP("ColorDialogMenu", "CMYK")};
    auto* group = new QActionGroup(&modeMenu);
    group->setExclusive(true);
    // The mode number indexes the texts, the actions and the row table in switchMode, so all three
    // must keep the order of the mode values. The lambda takes `m` by value because the loop
    // variable is gone when the action fires.
    for (int m = ModeRGB; m <= ModeCMYK; ++m) {
        QAction* action = new QAction(QCoreApplication::translate("ColorDialogMenu", texts[m]), this);
        action->setCheckable(true);
        group->addAction(action);
        modeMenu.addAction(action);
        connect(action, &QAction::triggered, this, [this, m] { switchMode(m); });
        modeActions[size_t(m)] = action;
    }
}

ColorDialog::~ColorDialog()
{
    disarmEyedropper();
    // An invalid QVariant removes the dynamic property that the constructor set, so the pop-up
    // panel gets its normal behaviour back.
    if (PopupDialog* popup = popupAtOrAbove(parentWidget()))
        popup->setProperty("IgnoreAll", QVariant());
    // Child widgets are deleted later, by the base class destructor, so the swatches and cells can
    // still be read here.
    saveSettings();
    qApp->removeEventFilter(this);
    restorePickingCursor();
    if (source && !sourceIdle)
        source->dialogHidden();
    // Checked here as well as in done, since a dialog can be destroyed without having been
    // finished.
    if (holdsModelessFlag)
        releaseModelessFlag();
}

// Replaces the colour from outside or from a swatch or cell while keeping the mode. `current` must
// be set first, because the refresh calls take no colour and read it from there.
void ColorDialog::setColor(const ColorExchange& color)
{
    current = color;
    updateChannels(false);
    updateHexText();
    updatePickers();
    showCurrent();
}

void ColorDialog::showCurrent()
{
    colorLabel->color = current;
    colorLabel->repaint();
}

void ColorDialog::switchMode(int newMode)
{
    struct RowLook {
        const char* letter;
        QColor from, to;
        int minimum, maximum;
    };
    // One line per mode and one entry per row; an entry without a letter hides its row. Grayscale
    // uses the third row, so updateChannels and onColorValueChanged must read and write index 2
    // for it.
    static const RowLook looks[5][4] = {
        {{"R", Qt::black, Qt::red, 0, 255}, {"G", Qt::black, Qt::green, 0, 255}, {"B", Qt::black, Qt::blue, 0, 255}, {}},
        {{"L", Qt::black, Qt::white, 0, 100},
         {"A", Qt::green, Qt::magenta, -128, 127},
         {"B", Qt::blue, Qt::yellow, -128, 127},
         {}},
        {{"H", {}, {}, 0, 359}, {"S", {}, {}, 0, 100}, {"L", Qt::black, Qt::white, 0, 100}, {}},
        {{}, {}, {"L", Qt::black, Qt::white, 0, 100}, {}},
        {{"C", Qt::white, Qt::cyan, 0, 100},
         {"M", Qt::white, Qt::magenta, 0, 100},
         {"Y", Qt::white, Qt::yellow, 0, 100},
         {"K", Qt::white, Qt::black, 0, 100}},
    };
    colorMode = newMode;
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowLook& look = looks[newMode][i];
        SliderAndSpinBox* row = rows[i];
        row->setVisible(look.letter != nullptr);
        if (!look.letter)
            continue;
        // A new range can force the old value to change. Were that signalled, onColorValueChanged
        // would rebuild `current` from rows still set up partly for the previous mode.
        const QSignalBlocker quiet(row);
        row->setText(QLatin1String(look.letter));
        row->setRange(look.minimum, look.maximum);
        // The hue row shows the whole spectrum, and the saturation row runs from dark gray to the
        // current hue, so neither uses the from and to colours of its table entry.
        if (newMode == ModeHSL && i == 0)
            row->setColors(hueColors);
        else if (newMode == ModeHSL && i == 1)
            row->setColors({QColor(Qt::darkGray), hueColor(current.toQColor({}).hslHue())});
        else
            row->setGradient(look.from, look.to);
    }
    updateChannels(true);
}

// Shows `current` in the rows of the active mode without changing it. `switching` matters for RGB
// alone: a component of 0.5 gives 127.5, which is cut to 127 on a mode change but rounded to 128
// otherwise.
void ColorDialog::updateChannels(bool switching)
{
    int values[4] = {};
    switch (colorMode) {
    case ModeRGB: {
        const auto c = componentsIn(rgbMask, current);
        for (int i = 0; i < 3; ++i)
            values[i] = switching ? int(c[size_t(i)] * 255) : roundHalfAwayToInt(c[size_t(i)] * 255.0);
        break;
    }
    case ModeLab: {
        const auto c = componentsIn(labMask, current);
        values[0] = roundHalfAwayToInt(c[0] * 100.0);
        values[1] = roundHalfAwayToInt(c[1] * labChromaScale) - 128;
        values[2] = roundHalfAwayToInt(c[2] * labChromaScale) - 128;
        break;
    }
    case ModeHSL: {
        int h, s, l;
        current.toQColor({}).getHsl(&h, &s, &l);
        values[0] = h;
        // Qt's 0 to 255 is cut down to whole percent, so 128 shows as 50. Going back,
        // onColorValueChanged turns 50 into 127, so the two directions aren't exact inverses.
        values[1] = s * 100 / 255;
        values[2] = l * 100 / 255;
        break;
    }
    case ModeGray:
        values[2] = int(componentsIn(grayMask, current)[0] * 100);
        break;
    case ModeCMYK: {
        const auto c = componentsIn(cmykMask, current);
        for (int i = 0; i < 4; ++i)
            values[i] = int(c[size_t(i)] * 100);
        break;
    }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const QSignalBlocker quiet(rows[i]);
        // isHidden reports an explicit hide, whereas isVisible would be false for all rows until
        // the dialog is on screen, and the first fill from the constructor would be lost.
        if (!rows[i]->isHidden())
            rows[i]->setValue(values[i]);
    }
}

// Rebuilds `current` from all rows after one has moved. The rows aren't refreshed from the new
// colour, because rounding could shift them under the user: saturation 50 becomes 127 of 255,
// which would read back as 49. Lab, grayscale and CMYK keep the profile of the colour they
// replace, while RGB and HSL start from a plain QColor.
void ColorDialog::onColorValueChanged()
{
    const int r1 = rows[0]->value(), r2 = rows[1]->value(), r3 = rows[2]->value(), r4 = rows[3]->value();
    QColor shown;
    switch (colorMode) {
    case ModeRGB:
        shown = QColor(r1, r2, r3, 255);
        current = ColorExchange(shown);
        break;
    case ModeLab: {
        const float lab[] = {r1 / 100.0f, (r2 + 128) / labChromaScale, (r3 + 128) / labChromaScale};
        current = colorFromComponents(labMask, lab, current);
        shown = current.toQColor({});
        break;
    }
    case ModeHSL: {
        // The far end of the saturation row depends on the hue, so it has to follow each change of
        // the first row.
        rows[1]->setColors({QColor(Qt::darkGray), hueColor(r1)});
        const int s = r2 * 255 / 100;
        const int l = r3 * 255 / 100;
        shown.setHsl(r1, s, l, 255);
        current = ColorExchange(shown);
        int h2, s2, l2;
        shown.getHsl(&h2, &s2, &l2);
        if (h2 != r1 || s2 != s || l2 != l)
            qCDebug(guiLogCategory(), "onColorValueChanged/HSL: (%d,%d,%d) -> RGB -> (%d,%d,%d)\n", r1, s, l, h2, s2, l2);
        break;
    }
    case ModeGray: {
        const float gray[] = {r3 / 100.0f};
        current = colorFromComponents(grayMask, gray, current);
        shown = current.toQColor({});
        break;
    }
    case ModeCMYK: {
        const float cmyk[] = {r1 / 100.0f, r2 / 100.0f, r3 / 100.0f, r4 / 100.0f};
        current = colorFromComponents(cmykMask, cmyk, current);
        shown = current.toQColor({});
        break;
    }
    }
    // `shown` starts out invalid, so a mode without a case above stops here and leaves the hex
    // text, pickers and swatch as they are.
    if (!shown.isValid())
        return;
    updateHexText();
    updatePickers();
    showCurrent();
}

void ColorDialog::updateHexText()
{
    // Without the blocker, setText would call onTextChanged, which would replace `current` by its
    // opaque 8-bit RGB form and lose the profile and finer component values.
    const QSignalBlocker quiet(lineEditHex);
    lineEditHex->setText(
        QStringLiteral("%1").arg(current.toQColor({}).rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper());
}

// Takes the text after each keystroke, so a partial entry counts too: "FF" is read as 0000FF,
// blue. An empty field doesn't parse and keeps the colour. The hex text isn't rewritten here,
// since padding it to six digits would disturb the typing.
void ColorDialog::onTextChanged(const QString& text)
{
    bool parsed = false;
    const uint rgb = text.toUInt(&parsed, 16);
    if (parsed)
        current = ColorExchange(QColor::fromRgb(QRgb(rgb) | 0xFF000000u));
    updateChannels(false);
    updatePickers();
    showCurrent();
}

void ColorDialog::updatePickers()
{
    int h, s, v;
    current.toQColor({}).getHsv(&h, &s, &v);
    {
        // Both pickers are silenced, because their signals lead to setNewHsv, which would
        // overwrite `current` with a version rounded to whole HSV steps.
        const QSignalBlocker quiet(colorPicker);
        colorPicker->setColor(h, s);
    }
    const QSignalBlocker quiet(luminancePicker);
    luminancePicker->setColor(h, s, v);
}

// Receives edits made in the pickers and refreshes the other views; the pickers are left out since
// they are where the value came from.
void ColorDialog::setNewHsv(int h, int s, int v)
{
    current = ColorExchange(QColor::fromHsv(h, s, v, 255));
    updateChannels(false);
    updateHexText();
    showCurrent();
}

void ColorDialog::onColorSelected(ColorExchange color)
{
    setColor(color);
}

void ColorDialog::onColorLabelDoubleClick(ColorExchange color)
{
    setColor(color);
}

void ColorDialog::onActiveCell()
{
    // sender() is null when this isn't called through a signal, and indexOf gives -1 for a widget
    // outside the grid; in both cases the previous cell stays active.
    if (auto* cell = qobject_cast<QWidget*>(sender()); cell && cellGrid->indexOf(cell) >= 0)
        activeCell = cellGrid->indexOf(cell);
}

void ColorDialog::on_btAddToCustomColors_clicked(bool)
{
    cells[activeCell]->color = current;
    cells[activeCell]->repaint();
    // Moving on lets repeated clicks fill successive cells; after the last one it starts again at
    // 0 and overwrites. The new colours reach the settings when the dialog is destroyed.
    activeCell = (activeCell + 1) % CellCount;
}

void ColorDialog::done(int r)
{
    disarmEyedropper();
    QDialog::done(r);
    if (r == QDialog::Accepted) {
        // Stored before the signal goes out, so a slot that asks the dialog for its result gets
        // the new colour.
        result = current;
        emit colorSelected(result);
    } else {
        result = ColorExchange(QColor(Qt::transparent));
    }
    if (QWidget* owner = parentWidget() ? parentWidget()->parentWidget() : nullptr)
        if (QWidget* window = owner->window(); window && window->inherits("Vemra::GUI::PopupDialog"))
            QTimer::singleShot(0, window, "Activate()");
    // Released now and not left to the destructor, since deleteLater destroys the dialog only once
    // control is back in the event loop.
    if (holdsModelessFlag)
        releaseModelessFlag();
    // QDialog only hides on done; a modeless dialog must go, or its filter would keep holding
    // the application's input.
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

// Runs the dialog modally without a colour source. After a cancel, done has set the result to
// transparent, so a caller that must tell this from a chosen colour needs `accepted`, which may be
// null.
ColorExchange ColorDialog::getColor(const ColorExchange& initial, QWidget* parent, const QString& title, bool* accepted)
{
    ColorDialog dialog(nullptr, parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setColor(initial);
    const int answer = dialog.exec();
    if (accepted)
        *accepted = answer == QDialog::Accepted;
    return dialog.resultColor();
}

} // namespace Vemra::GUI
