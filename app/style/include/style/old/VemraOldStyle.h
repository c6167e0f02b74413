#pragma once
// The oldest skin: the platform's default style with horizontal sliders drawn from bitmap
// brushes (a blue part left of the handle, a grey part right of it, end caps and a handle
// picture from ":/OldStyle/skin/"); its standard palette is the classic skin's.

#include <QPalette>
#include <QProxyStyle>

namespace Vemra::Style {

class VemraOldStyle : public QProxyStyle {
    Q_OBJECT

public:
    VemraOldStyle();

    QPalette standardPalette() const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // A picture of the skin by relative name, through the pixmap cache under that name.
    virtual bool loadPixmap(const char* name, QPixmap* out) const;
    // ":/OldStyle/" (the ResourcePath property).
    virtual QString resourcePath() const;

    mutable bool standardPaletteLoaded = false;
    mutable QPalette standardPaletteCache;

private:
    // A picture's size read straight from the skin's folder; empty when it is missing.
    QSize pictureSize(const char* name) const;
};

} // namespace Vemra::Style
