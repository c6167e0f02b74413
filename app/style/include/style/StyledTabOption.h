#pragma once
// The option of the program's styled tab buttons (the control element CE_CustomBase + 4):
// a tool-button option with the tab's own look. Its version tells it from a plain tool-button
// option, so a skin never reads past the end of one.

#include <QStyleOptionToolButton>

namespace Vemra::Style {

struct StyledTabOption : public QStyleOptionToolButton {
    enum StyleOptionVersion { Version = 0x5442 };

    StyledTabOption() { version = Version; }

    bool dashed = false;  // a dashed outline around an unchecked tab
    bool checked = false;
    bool enabled = true;
    QString text;
};

inline constexpr QStyle::ControlElement CE_StyledTab = static_cast<QStyle::ControlElement>(QStyle::CE_CustomBase + 4);
inline constexpr QStyle::ControlElement CE_PopupPanel = static_cast<QStyle::ControlElement>(QStyle::CE_CustomBase + 2);

} // namespace Vemra::Style
