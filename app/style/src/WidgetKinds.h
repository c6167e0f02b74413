/*
 * Sorts widgets for polishing by testing their class, with no state of its own: one test for hover
 * effects, one for tool-bar membership.
 */
#pragma once
// The kinds of widget that the skins' polish treats alike.

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QSplitterHandle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace Vemra::Style {

// Controls that change their look under the mouse; tool buttons only when asked.
inline bool wantsHover(const QWidget* w, bool withToolButtons)
{
    // The last four classes are matched by name, so no header is needed for them; w must not be
    // null, as inherits is called on it.
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QSplitterHandle*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QScrollBar*>(w) || qobject_cast<const QSlider*>(w) || qobject_cast<const QSizeGrip*>(w) ||
           qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
           (withToolButtons && qobject_cast<const QToolButton*>(w)) || w->inherits("QWorkspaceTitleBar") ||
           w->inherits("QDockSeparator") || w->inherits("QDockWidgetSeparator") ||
           w->inherits("Q3DockWindowResizeHandle");
}

inline bool onToolBar(const QWidget* w)
{
    // Only the tool bar itself and its direct children count; a widget nested deeper gives false.
    return qobject_cast<const QToolBar*>(w) || qobject_cast<const QToolBar*>(w->parentWidget());
}

} // namespace Vemra::Style
