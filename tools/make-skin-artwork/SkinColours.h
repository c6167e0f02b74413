#pragma once
// The small colour table from which every skin's artwork is drawn.

#include <QColor>
#include <QString>

#include <vector>

enum class Tone { Dark, Light, Mid };

struct SkinColours {
    QString name;
    Tone tone;
    QColor window;
    QColor base;
    QColor frame;     // outlines of check boxes, radio buttons and grips
    QColor ink;       // strokes of icons and marks
    QColor hover;     // ink and outlines under the pointer
    QColor pressed;   // ink of pressed icons, fill of pressed indicators
    QColor disabled;  // ink of disabled icons and indicators
    QColor accent;    // checked marks' background, selection
};

// The eight skins; the three offered ones first, each the model of its tone.
const std::vector<SkinColours>& skinColours();

// The offered skin of the same tone.
const SkinColours& offeredSkinOf(const SkinColours& skin);
