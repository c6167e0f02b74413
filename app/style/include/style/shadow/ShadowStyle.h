/*
 * One class carries the drawing: it overrides QStyle's polishing, metric, size, geometry and
 * painting calls, and its private helpers take the tabs, pop-up panels, spin boxes, radio marks,
 * combo boxes and group box titles. The two classes derived from it declare a constructor and
 * nothing else, so a change to an override of ModernDarkShadow reaches all three skins. The
 * painting and measuring methods are const, so what they compute can't be kept in plain members.
 */
#pragma once
// The shadow skins: ModernDarkShadow, the default look, and its Light and Mid variants, which
// differ from it by their artwork and palettes only.

#include "style/modern/ModernStyle.h"

class QStyleOptionComboBox;
class QTabBar;
class QStyleOptionGroupBox;
class QStyleOptionSpinBox;

namespace Vemra::Style {

class ModernDarkShadow : public ModernStyle {
    Q_OBJECT
public:
    ModernDarkShadow();

    // These overrides would hide ModernStyle's other overloads of the same name from calls made
    // through this type; the two using lines below bring them back.
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void polish(QApplication* app) override;
    using ModernStyle::polish;
    using ModernStyle::unpolish;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    void drawShadowTabShape(const QStyleOptionTab* tab, QPainter* painter, const QTabBar* bar) const;
    void drawShadowPopupPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawJoinedStyledTab(const StyledTabOption* tab, QPainter* painter, const QWidget* widget) const;
    void drawShadowSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget) const;
    void drawShadowRadioIndicator(const QStyleOption* option, QPainter* painter) const;
    void drawShadowComboBox(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const;
    QRect groupBoxTitleRect(const QStyleOptionGroupBox* group, SubControl subControl, const QWidget* widget) const;
};

class ModernLightShadow : public ModernDarkShadow {
    Q_OBJECT
public:
    // The base constructor has already passed its own name to setSkinName when this body runs, so
    // the function is called twice for this skin, with "ModernLightShadow" last.
    ModernLightShadow();
};

class ModernMidShadow : public ModernDarkShadow {
    Q_OBJECT
public:
    ModernMidShadow();
};

} // namespace Vemra::Style
