// The viewport's caption: a text rendered once into a bitmap, the text in the caption colour
// over a black halo made from its own blurred coverage, shown by the caption decoration.

#include "gpu/CaptionShadow.h"
#include "gpu/FastViewport.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "style/PaletteFiles.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <vector>

namespace Vemra::GPU {
namespace {

constexpr int kCaptionRole = 33;
constexpr int kCaptionShape = 1;
constexpr int kMargin = 2;            // around the text, room for the halo
constexpr float kHaloSigma = 1.5f;

// The text's coverage as alpha over its colour, laid over black with the blurred coverage
// as alpha.
void addHalo(QImage& image, const QColor& colour)
{
    const int width = image.width(), height = image.height();
    // The coverage is copied out first, because the blur needs it whole and the second pass
    // overwrites the image row by row.
    std::vector<uint8_t> mask(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            mask[size_t(y) * size_t(width) + size_t(x)] = uint8_t(qAlpha(row[x]));
    }
    cCaptionShadow(mask.data(), width, height, kHaloSigma, kHaloSigma);
    const double text[3] = {colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0};
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint8_t m = mask[size_t(y) * size_t(width) + size_t(x)];
            // Besides leaving pixels beyond the halo alone, this keeps the division by a below
            // from meeting zero.
            if (m == 0)
                continue;
            const double sa = m / 255.0, ta = qAlpha(row[x]) / 255.0;
            // The usual alpha for one layer over another. With both at one half a is 0.75, and
            // white text gets 0.5 / 0.75 of 255, that is 170: the image is not premultiplied, so
            // the colour is divided by the total alpha.
            const double a = sa + ta - sa * ta;
            // Black under the text: only the text's share carries colour.
            const auto component = [&](double t) { return int(ta * t / a * 255 + 0.5); };
            row[x] = qRgba(component(text[0]), component(text[1]), component(text[2]), int(a * 255 + 0.5));
        }
    }
}

} // namespace

void FastViewport::SetUpCaption()
{
    captionStyle.color = Style::extendedColor(kCaptionRole, QColor(255, 255, 255, 160));
    captionStyle.font = QFont("Verdana");
    captionStyle.font.setWeight(75);
    captionStyle.font.setItalic(false);
    captionStyle.font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferQuality | QFont::PreferAntialias));
    captionStyle.font.setPixelSize(30);
    captionDecoration.Reset(2, false, 1, 1.0f);
    // The shape starts with an empty plane. RenderCaption later fills it under the same
    // kCaptionShape, so this must have run before a first caption is set.
    captionDecoration.AddImage(DataStorage::PixelPlane(), {}, {0, 0}, true, kCaptionShape);
    captionDecoration.UpdateBounds();
}

void FastViewport::SetCaption(const QString& text)
{
    if (text == captionText) // a null and an empty text are equal
        return;
    captionText = text;
    // Rendering comes first, since the position is computed from the bounds of the new bitmap.
    RenderCaption();
    UpdateCaptionPosition();
}

void FastViewport::SetCaptionStyle(const CaptionStyle& style)
{
    if (style == captionStyle)
        return;
    // The old style with the new alignment equals the new style only if nothing else differs. Then
    // the bitmap is kept and moved; any other change, even of a margin, renders again.
    CaptionStyle moved = captionStyle;
    moved.alignment = style.alignment;
    const bool onlyAligned = moved == style;
    captionStyle = style;
    // Without a text the style is merely stored, and the next SetCaption renders with it.
    if (captionText.isNull())
        return;
    if (!onlyAligned)
        RenderCaption();
    UpdateCaptionPosition();
}

void FastViewport::RenderCaption()
{
    if (captionText.isNull()) {
        captionDecoration.SetVisible(false);
        return;
    }
    const QFontMetrics metrics(captionStyle.font);
    const QSize size = metrics.size(0, captionText);
    // A text that is empty but not null ends here, for example when a caption is replaced by "".
    if (size.isEmpty()) {
        captionDecoration.SetVisible(false);
        return;
    }
    // The margin counts on both sides: a text of 96 x 20 gets a bitmap of 100 x 24.
    QImage image(size.width() + 2 * kMargin, size.height() + 2 * kMargin, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and addHalo reads the alpha of each of them.
    image.fill(0);
    {
        // The block ends the painter before addHalo writes to the image's rows.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
        QColor opaque = captionStyle.color;
        // Drawn opaque, the alpha of a pixel is the text's coverage alone. The colour's own alpha
        // is applied later as the shape's opacity, so it fades text and halo alike.
        opaque.setAlpha(255);
        painter.setPen(opaque);
        painter.setFont(captionStyle.font);
        // drawText takes the baseline, so the ascent is added to bring the top of the font to the
        // margin.
        painter.drawText(QPointF(kMargin, metrics.ascent() + kMargin), captionText);
    }
    addHalo(image, captionStyle.color);

    // Format_ARGB32 lies in memory as blue, green, red, alpha: the display layout.
    const DataStorage::PixelFormat layout = DataStorage::PixelFormat::bgra8();
    DataStorage::PixelPlane plane(layout, {image.width(), image.height()});
    tSetData(plane, plane.rect(), image.constBits(), unsigned(image.bytesPerLine()), layout);
    captionDecoration.BeginUpdate();
    captionDecoration.SetShapeOpacity(kCaptionShape, float(captionStyle.color.alphaF()));
    captionDecoration.SetImage(kCaptionShape, plane, {0, 0, image.width(), image.height()}, {0, 0});
    captionDecoration.EndUpdate();
    // Connected with the first text that has an extent, so a viewport without a caption carries no
    // decoration for it.
    if (!IsConnected(&captionDecoration))
        ConnectDecoration(&captionDecoration, 1, nullptr);
    captionDecoration.SetVisible(true);
}

void FastViewport::UpdateCaptionPosition()
{
    // A hidden caption is not moved; SetCaption positions it after showing it again.
    if (!captionDecoration.IsShown())
        return;
    const IRect& place = view->geometry();
    const int vw = place.width(), vh = place.height();
    const DRect& bounds = captionDecoration.Bounds();
    const int cw = int(bounds.width()), ch = int(bounds.height());
    const int align = captionStyle.alignment;
    // Left wins if both flags are set, and neither means centred. Aligned right in an 800 wide
    // viewport with margin 10, a 100 wide caption starts at 690.
    const int x = (align & Qt::AlignLeft) ? captionStyle.xMargin
                  : (align & Qt::AlignRight) ? vw - captionStyle.xMargin - cw
                                             : vw / 2 - cw / 2;
    const int y = (align & Qt::AlignTop) ? captionStyle.yMargin
                  : (align & Qt::AlignBottom) ? vh - captionStyle.yMargin - ch
                                              : vh / 2 - ch / 2;
    // Scale 1 maps one bitmap pixel to one viewport pixel, whatever the image zoom.
    captionDecoration.SetTransform(DAffineTransform::scaleAndShift(1, 1, x, y));
}

} // namespace Vemra::GPU
