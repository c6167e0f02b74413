#pragma once
// Icons, pictures and cursors of the current skin at the current UI scale. Relative names
// ("topbar/open") are looked up under the skin's resource folder and follow skin and scale
// switches; names starting with '$', '/', ':', '\' or a drive letter are absolute.
// GUI thread only.

#include <QCursor>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QRegion>
#include <QSize>
#include <QString>

class QAbstractButton;
class QSvgRenderer;

namespace Vemra::Style {

// The icon of the picture files named by the prefix (SVG states, plain PNG or PNG states),
// each picture size x UI scale, or natural size x UI scale for an invalid size.
QIcon iconByPrefixAbs(const QString& prefix, const QSize& size, bool warn);

// iconByPrefixAbs under the current skin's folder, then under the skins it falls back to.
QIcon loadIconForEngine(const QString& name, const QSize& size);

// An icon by relative name that resolves again whenever the skin or the scale changed.
class StyleIconEngine : public QIconEngine {
public:
    StyleIconEngine(const QString& name, const QSize& size);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

    const QIcon& resolvedIcon() const { return icon; }

private:
    StyleIconEngine(const StyleIconEngine&) = default;
    void resolveIfStale();

    QString resourcePath;
    QString name;
    QIcon icon;
    double scale;
    QSize size;
};


// The name under the current skin's folder; an empty or absolute name unchanged.
QString styleResourcePath(const QString& name);

// An icon of the current skin by relative name (following skin switches), or by absolute
// prefix. size is at scale 1; an invalid size means the pictures' natural size.
QIcon styleIcon(const QString& name, const QSize& size = QSize());

// Tags a button with the shape and icon the skins read, and gives it the icon.
void setStyledIcon(QAbstractButton* button, const char* iconName, const char* shapeName, const QSize& size);

// Tags an object with the shape the skins read; a button with an icon gets its natural size.
void setButtonShape(QObject* object, const char* shapeName);

// One picture at the UI scale: an SVG at exactly size, else natural size x scale; a raster
// file at its stored size with a size, else scaled by the UI scale. True when out is set.
bool renderStylePixmap(QPixmap& out, const QString& path, const QSize& size = QSize());

QPixmap renderSvgPixmap(QSvgRenderer& renderer, const QSize& size, double scale);
QPixmap loadScaledPixmap(const QString& path, const QSize& size, double scale);

// The pixmap drawn at the opacity onto a transparent one of the same size.
QPixmap fadedPixmap(const QPixmap& pixmap, double opacity);

// A cursor from ":/cursors/<name>"; the hot spot is given at the picture's natural size and
// moves with it when the picture is scaled. A missing picture gives the arrow cursor.
QCursor loadSvgCursor(const char* name, int hotX, int hotY, const QSize& size = QSize());

// The application's icon at the requested width (times the UI scale when scaled).
QPixmap appIconPixmap(int size, bool scaled);

// The window mask of the Modern skins: the rectangle with corners rounded by 9 x scale.
QRegion roundedMaskRegion(const QRect& rect);

} // namespace Vemra::Style
