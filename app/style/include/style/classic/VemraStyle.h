#pragma once
// The classic skin and the base of every other skin: the UI scale, the skin's palettes read
// from its resource folder, its pictures, the busy animation of progress bars, and the
// metrics, hints and standard resources that all skins start from.

#include "style/BaseStyle.h"
#include "style/PaletteFiles.h"

#include <QElapsedTimer>
#include <QList>

#include <memory>

class QProgressBar;
class QStyleOptionGroupBox;
class QStyleOptionSlider;
class QStyleOptionSpinBox;
class QStyleOptionButton;
class QStyleOptionComboBox;
class QStyleOptionFrame;
class QStyleOptionProgressBar;
class QStyleOptionTab;
class QStyleOptionToolBar;
class QStyleOptionTabWidgetFrame;
class QStyleOptionMenuItem;
class QStyleOptionToolButton;

namespace Vemra::Style {

struct StyledTabOption;
struct NewsButtonOption;
struct ColorSliderOption;

class VemraStyle : public BaseStyle {
    Q_OBJECT

public:
    VemraStyle();
    ~VemraStyle() override;
    VemraStyle(const VemraStyle&) = delete;
    VemraStyle& operator=(const VemraStyle&) = delete;

    int styleKind() const override { return 0; }

    // The skin's resource folder, ending in "/" (the ResourcePath property).
    QString resourcePath() const;
    // The skin's extended colours, read from Extended.palette on first use; never null.
    const ExtendedPalette* extendedPalette() const;
    // A picture of the skin by relative name, at the UI scale, through the pixmap cache;
    // falls back to the dark and the light classic trees.
    virtual bool loadSkinPixmap(const char* name, QPixmap* out) const;
    // The chequered tile shown behind transparent colours; cell < 1 means 3 x scale.
    virtual QPixmap patternPixmap(int cell) const;

    double scaled(double x) const { return x * scale; }

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void polish(QApplication* app) override;
    void unpolish(QApplication* app) override;
    void polish(QPalette& palette) override;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    QPalette standardPalette() const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;
    QPixmap generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap,
                                const QStyleOption* option) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& point, const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    // The skin picture of a check box or radio button in the given state.
    static const char* checkPictureName(bool radio, State state);

    // The text and icon rectangles of a tab's label, shared by the tab geometry and drawing.
    void tabLabelLayout(const QStyleOptionTab* tab, const QWidget* widget, QRect* textRect,
                        QRect* iconRect) const;

    int layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                      Qt::Orientation orientation, const QStyleOption* option = nullptr,
                      const QWidget* widget = nullptr) const override;

    // The UI scale of this skin; written by applyStyle.
    double scale = 1.0;
    // The busy animation's step, 25 per second while a busy bar is shown.
    int animationStep = 0;

protected:
    // What differs between the skin families' menu items; the geometry is shared.
    struct MenuItemLook {
        QColor separator;
        // How far the separator line reaches past its margin at the item's right end.
        int separatorOverhang = 0;
        // The space between an item's text column and its shortcut.
        int shortcutGap = 0;
        // A checked item's icon gets its frame only in menus of icon buttons.
        bool iconFrameOnlyInIconMenus = false;
        // The icon sits in the middle of its column; otherwise an even-sized icon sits one
        // pixel towards the top left.
        bool iconExactlyCentred = false;
    };
    void drawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget,
                      const MenuItemLook& look) const;

    // What differs between the skin families' push-button labels.
    struct ButtonLabelLook {
        // How many pixels the label's area reaches above the button.
        int lift = 0;
        // Checked, hovered and pressed buttons write in HighlightedText.
        bool litTextHighlighted = false;
        // The face of a disabled button, when the skin knows it: a disabled label then stays
        // readable against it.
        QColor disabledFace;
    };
    void drawButtonLabel(const QStyleOptionButton* button, QPainter* painter, const QWidget* widget,
                         const ButtonLabelLook& look) const;

    // Subclasses name themselves: object name, and resource folder ":/Styles/<name>/".
    void setSkinName(const char* name);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    // Top bars lose margins and frame and take the skin's top-bar colour (and white text when
    // asked); buttons named by vemraIcon get the skin's icon and, when shaped, its size.
    void polishTopBarAndIcon(QWidget* w, bool whiteTopBarText) const;
    // The two lines of a tool-bar separator: the first in the given colour, the second in Base.
    static void drawToolBarSeparatorLines(const QStyleOption* option, QPainter* painter, const QColor& first);
    // A tab bar's scroll button: a box in the fill colour with the arrow in its middle.
    void drawTabScrollButtonBox(const QStyleOptionToolButton* button, QPainter* painter, QColor fill) const;
    // The glow around a button's text drawn into textRect of an image of the given size,
    // cached per text, font, size, colour, scale, alignment and text position.
    QPixmap cachedGlow(const QStyleOptionToolButton* button, QSize size, const QRect& textRect, int alignment,
                       int radius, const QColor& glow, const QFont& font) const;
    void drawToolButtonMenuIndicator(const QStyleOptionToolButton* button, const QString& shape, QPainter* painter,
                                     const QWidget* widget) const;
    void drawNewsButton(const NewsButtonOption* news, QPainter* painter) const;
    // Qt's tool button with the skin's hover colours for text and menu arrow.
    void drawPlainToolButton(const QStyleOptionToolButton* button, QPainter* painter, const QWidget* widget) const;

private:
    QSize menuItemSize(const QStyleOption* option, const QSize& contentsSize, const QWidget* widget,
                       const QSize& base) const;
    QSize spinBoxSize(const QStyleOption* option, const QSize& contentsSize, const QWidget* widget,
                      const QSize& base) const;
    QRect tabButtonRect(bool left, const QStyleOption* option, const QWidget* widget) const;
    QRect spinBoxPartRect(const QStyleOptionSpinBox* spin, SubControl subControl, const QWidget* widget) const;
    QRect scrollBarPartRect(const QStyleOptionSlider* bar, SubControl subControl, const QWidget* widget) const;
    QRect sliderPartRect(const QStyleOptionSlider* slider, SubControl subControl, const QWidget* widget) const;
    QRect groupBoxPartRect(const QStyleOptionGroupBox* box, SubControl subControl, const QWidget* widget) const;

    void drawToolButtonPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawArrow(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const;
    void drawTriangularTabFrame(const QStyleOptionTabWidgetFrame* frame, QPainter* painter,
                                const QWidget* widget) const;
    void drawWindowFrame(const QStyleOption* option, QPainter* painter) const;
    void drawBranch(const QStyleOption* option, QPainter* painter) const;
    void drawMenuCheckMark(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    // A handle tile of the skin (or of the classic light skin), its dots recoloured.
    static QImage handleTile(const char* name, const QColor& separatorColour, const QColor& light);
    void drawToolBarHandle(const QStyleOption* option, QPainter* painter, const QWidget* widget,
                           const QColor& separatorColour) const;

    void drawTab(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    void drawTabShape(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    void drawTabLabel(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const;
    void drawProgressChunks(const QStyleOptionProgressBar* bar, QPainter* painter) const;
    void drawProgressLabel(const QStyleOptionProgressBar* bar, QPainter* painter) const;
    void drawProgressBarWithLabelBeside(const QStyleOptionProgressBar* bar, QPainter* painter,
                                        const QWidget* widget) const;
    // The part of a bar's rectangle its label takes beside the segments; empty when the label
    // is centred over them.
    QRect progressLabelBeside(const QStyleOptionProgressBar* bar) const;
    void drawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawPopupPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawStyledTab(const StyledTabOption* tab, QPainter* painter, const QWidget* widget) const;
    // Scroll bars, splitters, the size grip, tool bars, tool boxes, headers, combo box labels,
    // item-view items and shaped frames.
    void drawBarControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                        const QWidget* widget, bool drawnAsEnabled) const;
    void drawScrollBarButton(const QStyleOptionSlider* bar, bool subLine, QPainter* painter,
                             const QWidget* widget) const;
    void drawScrollBarSlider(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const;
    void drawSplitterGrip(QPainter* painter, const QStyleOption* option, const QRect& area, int arrangement,
                          const QWidget* widget) const;
    void drawToolBar(const QStyleOptionToolBar* bar, QPainter* painter, const QWidget* widget) const;
    void drawComboBoxLabel(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const;
    void drawShapedFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const;

    void drawSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget) const;
    void drawComboBox(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const;
    void drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const;
    void drawSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const;
    void drawSliderTicks(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const;
    void drawGroupBox(const QStyleOptionGroupBox* box, QPainter* painter, const QWidget* widget) const;
    void drawColorSlider(const ColorSliderOption* slider, QPainter* painter, const QWidget* widget) const;
    void drawToolButton(const QStyleOptionToolButton* button, QPainter* painter, const QWidget* widget) const;
    void drawTabBarScrollButton(const QStyleOptionToolButton* button, QPainter* painter, const QWidget* widget) const;
    void drawShapedToolButton(const QStyleOptionToolButton* button, const QString& shape, QPainter* painter,
                              const QWidget* widget) const;
    // The halo behind a text-only button's text, cached per text, font, size, colour and scale.
    QPixmap textHalo(const QStyleOptionToolButton* button, int alignment, int radius, int raise,
                     const QFont& font) const;

    mutable std::unique_ptr<QPalette> standardPaletteCache;
    mutable std::unique_ptr<ExtendedPalette> extendedPaletteMap;
    // Held as objects: a bar's Hide and Destroy events arrive while it is being destroyed, when
    // it is no longer a progress bar.
    QList<QObject*> animatedProgressBars;
    int animationTimerId = 0;
    QElapsedTimer animationTime;
};

} // namespace Vemra::Style
