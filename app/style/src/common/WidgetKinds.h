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
    return qobject_cast<const QToolBar*>(w) || qobject_cast<const QToolBar*>(w->parentWidget());
}

// A tab bar's own scroll button.
inline bool isTabBarScrollButton(const QWidget* widget)
{
    const auto* button = qobject_cast<const QToolButton*>(widget);
    return button && button->arrowType() != Qt::NoArrow && qobject_cast<const QTabBar*>(button->parentWidget());
}

// The direction drawArrowLines takes for an arrow type.
inline int arrowDirection(Qt::ArrowType arrow)
{
    switch (arrow) {
    case Qt::LeftArrow:
        return 0;
    case Qt::RightArrow:
        return 2;
    case Qt::DownArrow:
        return 3;
    default:
        return 1;
    }
}

} // namespace Vemra::Style
