#pragma once
// The new-size block of the window: width and height fields, the unit list and the editable
// resolution list, and the down-size and up-size option boxes that follow the scale.
//
// The source's aspect is always kept: the width drives, the height follows. The scale in
// force (percent) changes only in scaleValueAdjust, which also keeps the output within 1 to
// maxOutputSide() pixels on either side and rewrites the fields when they disagree. The
// resolution in force is the integer of the resolution list's text (16..3600 when chosen,
// ignored while typed out of range).
//
// An empty source size stands for 1000 x 1000 everywhere (no image yet).
//
// GUI thread only. Programmatic field changes never re-enter the slots.

#include <QObject>
#include <QSize>

class QComboBox;
class QDoubleSpinBox;
class QWidget;

struct SizeFieldWidgets {
    QDoubleSpinBox* width = nullptr;
    QDoubleSpinBox* height = nullptr;
    QComboBox* unit = nullptr;
    QComboBox* resolution = nullptr;
    QWidget* downSizeOptions = nullptr;
    QWidget* upSizeOptions = nullptr;
};

// The resolutions the fields accept, in dots per inch.
inline constexpr int minimumResolution = 16;
inline constexpr int maximumResolution = 3600;

// Selects the first item whose data reaches `value`, or the item before it when that one is
// strictly nearer; the last item when none reaches it.
void selectNearestResolution(QComboBox* combo, int value);

class SizeFields : public QObject {
    Q_OBJECT
public:
    // Fills the unit list (percent first) and the resolution list (72 first), shows 100 % of
    // a 1000 x 1000 source and connects the fields. The widgets must outlive this object.
    SizeFields(const SizeFieldWidgets& widgets, QObject* parent);

    // Unit code of the unit list's current item (engine/SizeUnits.h).
    int unit() const;
    // The resolution list's text as an integer (0 when it is none).
    int resolution() const;
    // The scale in force, percent.
    double scale() const { return currentScale; }
    // The scale the fields were last filled from, or the last width entry amounts to.
    double lastScale() const { return lastScalePercent; }
    QSize sourceSize() const { return source; }

    // The loaded image: its size, and its resolution clamped to 16..3600 put into the
    // resolution list (nearest list item). True when the resolution list changed.
    bool setImage(QSize size, int imageResolution);
    // A preset's or script's size: unit, resolution (as text, then the nearest list item) and
    // width in that unit; the height follows. Call scaleValueAdjust afterwards.
    void applySize(int unitCode, int imageResolution, double width);

    void setSizeRanges(int unitCode, int resolutionDpi, QSize size);
    void showScaleInFields(QSize size, double scalePercent);
    void scaleValueAdjust();
    // A finished entry: with the resolution in range and an image loaded, adjusts the scale
    // and says so (entryFinished).
    void scaleValueFinished();

    // The unit names in the current language.
    void retranslate();

signals:
    // The user chose another unit or resolution.
    void optionChanged();
    // An entry was finished with the resolution in range; the scale has been adjusted.
    void entryFinished();

private:
    void scaleValueChanged();
    void syncSizeFields(QObject* sender);
    QSize effectiveSize() const;
    void setWidthHeightFromScale(QSize size, double scalePercent);

    SizeFieldWidgets fields;
    QSize source;
    double currentScale = 100;
    double lastScalePercent = 100;
    bool fieldsUpdating = false;
};
