#pragma once
// What the classic skin's metrics, geometry and drawing ask of widgets and options alike.

#include "style/StyleHelpers.h"

#include <QStyleOption>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QWidget>

namespace Vemra::Style {

// The widget's vemraShape property; empty without a widget.
inline QString shapeOf(const QWidget* widget)
{
    return widget ? widget->property("vemraShape").toString() : QString();
}

inline bool hasShape(const QWidget* widget, const char* shape)
{
    return shapeOf(widget) == QLatin1String(shape);
}

inline bool isRoundedTab(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth || shape == QTabBar::RoundedWest ||
           shape == QTabBar::RoundedEast;
}

inline bool isVerticalTab(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast || shape == QTabBar::TriangularWest ||
           shape == QTabBar::TriangularEast;
}

inline bool isSouthTab(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedSouth || shape == QTabBar::TriangularSouth;
}

inline bool isWestTab(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::TriangularWest;
}

// The option as the subclass T when its type matches and its version is at least minVersion.
template <typename T>
const T* optionOf(const QStyleOption* option, int minVersion = 1)
{
    const T* typed = qstyleoption_cast<const T*>(option);
    return typed && typed->version >= minVersion ? typed : nullptr;
}

// The colour behind the widget (Window without one).
inline QColor backgroundColourOf(const QStyleOption* option, const QWidget* widget)
{
    return option->palette.color(widget ? widget->backgroundRole() : QPalette::Window);
}

// Separator lines and handle dots: halfway between the background and a dark window shade.
inline QColor separatorColourOf(const QStyleOption* option, const QWidget* widget)
{
    return mixColors(backgroundColourOf(option, widget), option->palette.color(QPalette::Window).darker(178), 50);
}

inline const QStyleOptionTab* tabOption(const QStyleOption* option)
{
    return optionOf<QStyleOptionTab>(option, 3);
}

} // namespace Vemra::Style
