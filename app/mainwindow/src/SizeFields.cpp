/*
 * Keeps the width, height, unit and resolution fields in agreement with one scale of the source
 * image. A change passes through scaleValueChanged() to syncSizeFields(), which derives the other
 * fields from the one that was edited, and then to scaleValueAdjust(), which computes
 * currentScale, limits it and rewrites the fields if they disagree. lastScalePercent is the scale
 * behind the shown numbers and carries them over a change of unit. fieldsUpdating marks a rewrite
 * in progress, so that it does not start another one.
 */
#include "mainwindow/SizeFields.h"

#include "engine/SizeUnits.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// Must stay in ascending order: selectNearestResolution() stops at the first item that is not
// below the value.
constexpr int resolutionItems[] = {72, 96, 150, 180, 240, 250, 260, 300, 350, 400, 500, 600, 720, 900, 1200, 2400, 3600};

struct UnitItem {
    const char* name;
    int code;
};
// The list order; the names are translation keys of "PluginUIClass".
constexpr UnitItem unitItems[] = {
    {QT_TRANSLATE_NOOP("PluginUIClass", "percent"), sizeUnitPercent},
    {QT_TRANSLATE_NOOP("PluginUIClass", "pixels"), sizeUnitPixels},
    {QT_TRANSLATE_NOOP("PluginUIClass", "inches"), sizeUnitInches},
    {QT_TRANSLATE_NOOP("PluginUIClass", "cm"), sizeUnitCentimetres},
    {QT_TRANSLATE_NOOP("PluginUIClass", "mm"), sizeUnitMillimetres},
};

struct Range {
    double minimum;
    double maximum;
    int decimals;
    double step;
};

// The limits follow from the longer side, so that neither side passes maxOutputSide() nor the
// scale maxScalePercent(). Maxima are truncated, never rounded up: a cap of 1000 pixels at 72 dpi
// gives 13 inches, 35 cm or 352 mm. The size must not be empty, because the percent limit divides
// by its longer side. An unknown unit returns false and leaves range as it was.
bool rangeOf(int unit, int resolution, QSize size, Range& range)
{
    const double longSide = std::max(size.width(), size.height());
    const double cap = std::min<double>(maxOutputSide(), std::trunc(maxScalePercent() / 100.0 * longSide));
    switch (unit) {
    case sizeUnitPercent:
        range = {1, std::min<double>(maxScalePercent(), std::trunc(maxOutputSide() / longSide * 100)), 1, 0.1};
        return true;
    case sizeUnitPixels: range = {1, cap, 0, 1}; return true;
    case sizeUnitMillimetres: range = {0.1, std::trunc(cap / (resolution / 25.4)), 1, 0.1}; return true;
    case sizeUnitCentimetres: range = {0.01, std::trunc(cap / (resolution / 2.54)), 2, 0.01}; return true;
    case sizeUnitInches: range = {0.01, std::trunc(cap / resolution), 2, 0.01}; return true;
    default: return false;
    }
}

// For these units a change of resolution changes the pixel size behind the same number.
bool isPhysical(int unit)
{
    return unit == sizeUnitMillimetres || unit == sizeUnitCentimetres || unit == sizeUnitInches;
}

// How far the width may lie from the height times the aspect before the fields are rewritten.
double tolerance(int unit)
{
    switch (unit) {
    case sizeUnitPixels: return 0.5;
    case sizeUnitMillimetres: return 0.1;
    default: return 0.01;
    }
}

} // namespace

// A tie goes to the higher item: 245 lies as far from 240 as from 250 and selects 250, while 80
// selects 72. A value above the whole list selects the last item.
void selectNearestResolution(QComboBox* combo, int value)
{
    const int count = combo->count();
    for (int i = 0; i < count; ++i) {
        const int item = combo->itemData(i).toInt();
        if (item < value)
            continue;
        const bool previousNearer = i > 0 && value - combo->itemData(i - 1).toInt() < item - value;
        combo->setCurrentIndex(previousNearer ? i - 1 : i);
        return;
    }
    combo->setCurrentIndex(count - 1);
}

SizeFields::SizeFields(const SizeFieldWidgets& widgets, QObject* parent) : QObject(parent), fields(widgets)
{
    fields.unit->clear();
    // The texts stay empty here; retranslate() finds the items by their code and fills them in,
    // now and after a change of language.
    for (const UnitItem& item : unitItems)
        fields.unit->addItem(QString(), item.code);
    retranslate();
    fields.unit->setCurrentIndex(0);
    fields.unit->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    fields.resolution->clear();
    for (int dpi : resolutionItems)
        fields.resolution->addItem(QString::number(dpi), dpi);
    fields.resolution->setCurrentIndex(0);
    fields.resolution->setEditable(true);
    fields.resolution->setInsertPolicy(QComboBox::NoInsert);
    fields.resolution->setValidator(new QIntValidator(minimumResolution, maximumResolution, fields.resolution));
    fields.resolution->setEditText(QStringLiteral("72"));

    // Ranges come before values, because a spin box clamps what it is given to the range in force.
    setSizeRanges(unit(), resolution(), effectiveSize());
    showScaleInFields(effectiveSize(), currentScale);
    scaleValueAdjust();

    // Connected last, so that filling the fields above runs none of these slots.
    for (QDoubleSpinBox* box : {fields.width, fields.height}) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &SizeFields::scaleValueChanged);
        connect(box, &QDoubleSpinBox::editingFinished, this, &SizeFields::scaleValueFinished);
    }
    // activated() reports the user's choice and not an index set by code. Text typed into the
    // resolution arrives through editTextChanged() instead.
    for (QComboBox* combo : {fields.resolution, fields.unit})
        connect(combo, qOverload<int>(&QComboBox::activated), this, &SizeFields::scaleValueChanged);
    connect(fields.resolution, &QComboBox::editTextChanged, this, &SizeFields::scaleValueFinished);
}

int SizeFields::unit() const
{
    return fields.unit->currentData().toInt();
}

// Read from the text and not from the selected item, so that a typed value counts. Text that is no
// number gives 0, which callers have to clamp or reject where it matters.
int SizeFields::resolution() const
{
    return fields.resolution->currentText().toInt();
}

void SizeFields::retranslate()
{
    for (const UnitItem& item : unitItems) {
        const int index = fields.unit->findData(item.code);
        if (index >= 0)
            fields.unit->setItemText(index, QCoreApplication::translate("PluginUIClass", item.name));
    }
}

// Without an image the arithmetic runs on 1000 by 1000 pixels, which keeps the divisions by width
// and height defined.
QSize SizeFields::effectiveSize() const
{
    return source.width() < 1 || source.height() < 1 ? QSize(1000, 1000) : source;
}

// Returns whether the field's resolution differed from the image's clamped one. The scale is not
// recomputed here, though narrower ranges may clamp the numbers shown.
bool SizeFields::setImage(QSize size, int imageResolution)
{
    source = size;
    const int clamped = std::clamp(imageResolution, minimumResolution, maximumResolution);
    const bool changed = resolution() != clamped;
    if (changed) {
        const QSignalBlocker blocker(fields.resolution);
        fields.resolution->setEditText(QString::number(clamped));
        selectNearestResolution(fields.resolution, clamped);
    }
    setSizeRanges(unit(), resolution(), effectiveSize());
    return changed;
}

// Turns a width in any unit into a percentage and shows that. Taking 10 inches at 300 dpi as 3000
// pixels, a source 6000 pixels wide gets 50 percent. This updates lastScalePercent; currentScale
// is left to scaleValueAdjust().
void SizeFields::applySize(int unitCode, int imageResolution, double width)
{
    const int clamped = std::clamp(imageResolution, minimumResolution, maximumResolution);
    const QSize size = effectiveSize();
    // The ranges of the new unit must be in place before the width is shown at the end, or it
    // would be clamped to those of the old unit.
    setSizeRanges(unitCode, clamped, size);
    const double scalePercent =
        unitCode == sizeUnitPercent ? width : unitToPixels(width, unitCode, clamped) / size.width() * 100;
    {
        const QSignalBlocker blocker(fields.unit);
        fields.unit->setCurrentIndex(fields.unit->findData(unitCode));
    }
    {
        // A finished resolution entry would adjust the scale from the old width before the
        // new one is shown.
        const QSignalBlocker blocker(fields.resolution);
        fields.resolution->setEditText(QString::number(clamped));
        selectNearestResolution(fields.resolution, clamped);
    }
    showScaleInFields(size, scalePercent);
}

void SizeFields::setSizeRanges(int unitCode, int resolutionDpi, QSize size)
{
    if (size.width() < 1 || size.height() < 1)
        size = QSize(1000, 1000);
    Range range;
    if (!rangeOf(unitCode, resolutionDpi, size, range))
        return;
    if (fields.width->minimum() == range.minimum && fields.width->maximum() == range.maximum)
        return;
    for (QDoubleSpinBox* box : {fields.width, fields.height}) {
        // setRange() may clamp the value and emit valueChanged(), hence the blocker. During an
        // update syncSizeFields() has blocked both boxes already, and a blocker on null does
        // nothing.
        const QSignalBlocker blocker(fieldsUpdating ? nullptr : box);
        // Decimals go first because setRange() rounds its bounds to them: with no decimals a
        // minimum of 0.1 would be rounded to 0.
        box->setDecimals(range.decimals);
        box->setRange(range.minimum, range.maximum);
        box->setSingleStep(range.step);
    }
}

// The caller blocks the signals of both boxes and has set the ranges for the current unit.
void SizeFields::setWidthHeightFromScale(QSize size, double scalePercent)
{
    if (unit() == sizeUnitPercent) {
        fields.width->setValue(scalePercent);
        fields.height->setValue(scalePercent);
        return;
    }
    const double aspect = double(size.width()) / size.height();
    const double width = pixelsToUnit(scalePercent / 100 * size.width(), unit(), resolution());
    fields.width->setValue(width);
    // Divides the unrounded width, not the number the box shows, so the width's rounding does not
    // add to the height's.
    fields.height->setValue(width / aspect);
}

void SizeFields::showScaleInFields(QSize size, double scalePercent)
{
    if (fieldsUpdating)
        return;
    fieldsUpdating = true;
    {
        const QSignalBlocker blockWidth(fields.width);
        const QSignalBlocker blockHeight(fields.height);
        setWidthHeightFromScale(size, scalePercent);
        // The exact scale is kept, not one read back from the rounded fields.
        lastScalePercent = scalePercent;
    }
    fieldsUpdating = false;
}

// Takes the width as the leading value and computes currentScale from it; the height serves to
// detect a disagreement.
void SizeFields::scaleValueAdjust()
{
    qWarning("scaleValueAdjust() enter");
    const QSize size = effectiveSize();
    const double w = size.width();
    const double h = size.height();
    const double aspect = w / h;
    const double widthValue = fields.width->value();
    const double heightValue = fields.height->value();
    const int unitCode = unit();

    bool disagree = false;
    double targetWidth = 0;
    if (unitCode == sizeUnitPercent) {
        disagree = std::abs(widthValue - heightValue) > 0.01;
        targetWidth = widthValue / 100 * w;
    } else {
        targetWidth = unitToPixels(widthValue, unitCode, resolution());
        disagree = std::abs(widthValue - heightValue * aspect) > tolerance(unitCode);
    }
    const double targetHeight = targetWidth / aspect;
    // The shorter side may not fall below one pixel. For a 3000 by 1000 source the aspect is 3, so
    // the width becomes 3 and the height 1.
    if (std::min(targetWidth, targetHeight) < 1) {
        disagree = true;
        targetWidth = w > h ? aspect : 1;
    } else if (std::max(targetWidth, targetHeight) > maxOutputSide()) {
        disagree = true;
        // The longer side gets the maximum. For a 1000 by 2000 source that is the height, so the
        // width becomes half of maxOutputSide().
        targetWidth = w < h ? aspect * maxOutputSide() : maxOutputSide();
    }
    currentScale = targetWidth / w * 100;
    // At exactly 100 percent both groups of options are hidden.
    fields.downSizeOptions->setVisible(currentScale < 100);
    fields.upSizeOptions->setVisible(currentScale > 100);
    // Fields that agree are left alone, so the number being typed is not rewritten.
    if (disagree)
        showScaleInFields(size, currentScale);
    qWarning("scaleValueAdjust() exit");
}

// Works with the signals of both boxes blocked, so setting one from the other does not come back
// here.
void SizeFields::syncSizeFields(QObject* sender)
{
    if (fieldsUpdating)
        return;
    fieldsUpdating = true;
    const QSignalBlocker blockWidth(fields.width);
    const QSignalBlocker blockHeight(fields.height);
    const QSize size = effectiveSize();
    const double aspect = double(size.width()) / size.height();
    const int unitCode = unit();
    const bool percent = unitCode == sizeUnitPercent;
    bool widthDrivesScale = false;

    if (sender == fields.width) {
        fields.height->setValue(percent ? fields.width->value() : fields.width->value() / aspect);
        widthDrivesScale = true;
    } else if (sender == fields.height) {
        fields.width->setValue(percent ? fields.height->value() : fields.height->value() * aspect);
        widthDrivesScale = true;
    } else if (sender == fields.resolution) {
        const int typed = resolution();
        const int clamped = std::clamp(typed, minimumResolution, maximumResolution);
        if (clamped != typed) {
            const QSignalBlocker blocker(fields.resolution);
            fields.resolution->setEditText(QString::number(clamped));
        }
        // The number stays and the scale follows the resolution: 10 inches are 1500 pixels at 150
        // dpi and 3000 at 300. In percent or pixels the resolution leaves the scale alone.
        if (isPhysical(unitCode)) {
            setSizeRanges(unitCode, clamped, size);
            widthDrivesScale = true;
        }
    } else if (sender == fields.unit) {
        // The scale stays and the numbers change. They come from lastScalePercent, which is not
        // recomputed from the rounded fields in this branch. The new ranges must come first, or
        // the converted values would be clamped to the old ones.
        setSizeRanges(unitCode, resolution(), size);
        setWidthHeightFromScale(size, lastScalePercent);
    }
    if (widthDrivesScale)
        lastScalePercent =
            percent ? fields.width->value() : unitToPixels(fields.width->value(), unitCode, resolution()) / size.width() * 100;
    fieldsUpdating = false;
}

void SizeFields::scaleValueChanged()
{
    QObject* origin = sender();
    // sender() is null when the slot is called directly, and then there is no field to start from.
    if (!origin || !origin->isWidgetType())
        return;
    syncSizeFields(origin);
    scaleValueAdjust();
    // A number field stays silent here and reports through entryFinished() once its editing ends.
    if (origin == fields.resolution || origin == fields.unit)
        emit optionChanged();
}

void SizeFields::scaleValueFinished()
{
    const int typed = resolution();
    // Runs on every change of the resolution text, so a half-typed or empty entry is passed over
    // until it is in range.
    if (typed < minimumResolution || typed > maximumResolution)
        return;
    qWarning("scaleValueFinished() enter");
    if (!source.isEmpty()) {
        scaleValueAdjust();
        emit entryFinished();
    }
    qWarning("scaleValueFinished() exit");
}
