#pragma once
// The top bar: the roll-up bar over the window's service panel. GUI thread only.

class QAbstractButton;
class QWidget;
namespace Vemra::GUI {
class RollupBar;
}

// The top bar over its panel, switched by the two buttons: a locked bar stays expanded and
// cannot be collapsed; an unlocked one can, and starts as stored.
void setUpTopBar(Vemra::GUI::RollupBar* bar, QWidget* panel, QAbstractButton* expandButton, QAbstractButton* collapseButton,
                 bool locked, bool expanded);
