#pragma once
// The flat Modern skins: the light-grey ModernStyle, root of the Modern family, and its dark-grey
// variant ModernGray. They polish widgets their own way (bold fonts, hover, the UI scale of
// widgets created after a skin switch) and answer metrics, sizes and sub-rectangles for the
// controls the program uses most; the rest comes from the classic skin.

#include "style/classic/VemraStyle.h"

class QStyleOptionHeader;

namespace Vemra::Style {

class ModernStyle : public VemraStyle {
    Q_OBJECT
public:
    ModernStyle();
    int styleKind() const override { return 1; }

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void polish(QApplication* app) override;
    using VemraStyle::polish;
    using VemraStyle::unpolish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // Places a tab's icon and text; iconRect is written only when the tab has an icon.
    virtual void tabLayout(const QStyleOptionTab* tab, const QWidget* tabBar, QRect* textRect,
                           QRect* iconRect) const;

protected:
    // A line edit's frame around the fill; the skins differ in the fill.
    void drawLineEditFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget,
                           const QBrush& fill) const;
    // A push button's body; the skins differ in the frame roles of the hovered and pressed states.
    void drawCommandPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget, int hoveredFrame,
                          int pressedFrame) const;
    // The scroll-bar groove, its edge lines and the slider. The shadow skins fill it with Base and
    // honour "OnlyEndBorder" and "LineDockScrollBar".
    void drawModernScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget,
                             bool shadowSkin) const;
    // A tool button's panel; a resting plain one is filled with ButtonNormalColor, or in the
    // shadow skins with ToolButtonBG unless "NoBG". The shadow skins frame the skin-shaped
    // panels in the application skin's tool-button border.
    void drawModernToolPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget,
                             bool shadowSkin) const;
    // The drop-down arrow of a spin box that asks for one ("SpinBoxDownArrow"), left of the
    // down button's centre by leftShift.
    void drawSpinBoxDownArrow(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget,
                              double leftShift) const;
    // A slider as a thin two-colour bar split at the round handle; the shadow skins' parts are
    // rounded and outlined, and their right part takes SliderRightColor.
    void drawModernSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget,
                          bool shadowSkin) const;
    // The colour slider's gradient track and its pointer; the shadow skins round the track and
    // fill the pointer with the skin's handle colour.
    void drawModernColorSlider(const ColorSliderOption* slider, QPainter* painter, const QWidget* widget,
                               bool shadowSkin) const;
    // Caches the application skin's three drop-down arrow pictures of the folder.
    static void cacheArrowPictures(const char* folder);
    // The focus frame of the Modern controls, drawn only with keyboard focus.
    void drawModernFocusFrame(const QStyleOption* option, QPainter* painter) const;
    // The application skin's drop-down arrow picture of the kind ("normal", "checked",
    // "disabled") and how much the skin lightens it.
    static QString arrowPicture(const char* kind);
    static int arrowLightening();
    // A menu item in the Modern look; the shadow skins frame a checked item's icon only in
    // icon menus.
    void drawModernMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget,
                            bool iconFrameOnlyInIconMenus) const;
    // The scroll-bar slider as a pill; the shadow skins set it with their own insets from the
    // groove's edge lines.
    void drawPillSlider(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget,
                        bool shadowSkin) const;
    // A styled tab button's text: bold when checked, in the application skin's text drawing.
    static void drawStyledTabLabel(const StyledTabOption* tab, QPainter* painter, const QPalette& palette);
    // The skin's extended colour of the role, or the fallback when the skin lacks it.
    QColor skinColour(int role, const QColor& fallback = QColor()) const;

private:
    void drawModernFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const;
    void drawModernTabFrame(const QStyleOptionTabWidgetFrame* frame, QPainter* painter, const QWidget* widget) const;
    void drawCheckIndicator(bool radio, const QStyleOption* option, QPainter* painter) const;

    void drawModernTab(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    void drawModernTabShape(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    void drawModernTabLabel(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    void drawModernMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawModernHeader(bool label, const QStyleOptionHeader* header, QPainter* painter, const QWidget* widget) const;
    void drawModernComboLabel(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const;
    void drawModernShapedFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const;
    void drawModernPopupPanel(QPainter* painter, const QWidget* widget) const;
    void drawModernStyledTab(const StyledTabOption* tab, QPainter* painter, const QWidget* widget) const;

    void drawModernSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget) const;
    void drawModernComboBox(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const;
    void drawModernToolButton(const QStyleOptionToolButton* button, QPainter* painter, const QWidget* widget) const;
    void drawSkinToolButton(const QStyleOptionToolButton* button, const QString& shape, QPainter* painter,
                            const QWidget* widget) const;
    QSize modernMenuItemSize(const QStyleOptionMenuItem* item, const QSize& contentsSize,
                             const QWidget* widget) const;
    QRect modernSpinBoxRect(const QStyleOptionSpinBox* spin, SubControl subControl, const QWidget* widget) const;
    QRect modernComboBoxRect(const QStyleOptionComboBox* combo, SubControl subControl,
                             const QWidget* widget) const;
    QRect modernScrollBarRect(const QStyleOptionSlider* bar, SubControl subControl, const QWidget* widget) const;
    QRect modernSliderRect(const QStyleOptionSlider* slider, SubControl subControl, const QWidget* widget) const;
};

class ModernGray : public ModernStyle {
    Q_OBJECT
public:
    ModernGray();
};

// Puts a skin picture into the pixmap cache under its full path unless it is there already;
// true when it is there afterwards.
bool cacheStylePixmap(const QString& path);

} // namespace Vemra::Style
