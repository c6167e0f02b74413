#pragma once
// A control that only looks disabled (its container carries FakeDisabled) is drawn with the
// enabled state and colours; the caller's option is put back as it was when the element ends.

#include "style/UiScale.h"

#include <QStyle>
#include <QStyleOption>

namespace Vemra::Style {

class DrawnAsEnabled {
public:
    DrawnAsEnabled(const QStyleOption* option, const QWidget* widget)
    {
        if (!option || !widget || (option->state & QStyle::State_Enabled) || !isFakeDisabled(widget))
            return;
        // Qt's widgets hand their own option copies; the element changes and restores them.
        target = const_cast<QStyleOption*>(option);
        savedState = target->state;
        savedGroup = target->palette.currentColorGroup();
        target->state |= QStyle::State_Enabled;
        if (savedGroup == QPalette::Disabled)
            target->palette.setCurrentColorGroup(QPalette::Active);
    }
    ~DrawnAsEnabled()
    {
        if (!target)
            return;
        target->state = savedState;
        target->palette.setCurrentColorGroup(savedGroup);
    }
    // Whether this call draws a disabled control as enabled.
    bool active() const { return target != nullptr; }

    DrawnAsEnabled(const DrawnAsEnabled&) = delete;
    DrawnAsEnabled& operator=(const DrawnAsEnabled&) = delete;

private:
    QStyleOption* target = nullptr;
    QStyle::State savedState;
    QPalette::ColorGroup savedGroup = QPalette::Active;
};

} // namespace Vemra::Style
