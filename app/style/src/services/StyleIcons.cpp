/*
 * Loads icons, pictures and cursors for the current skin from SVG or raster files and fits them to
 * styleScale. styleIcon gives a relative name a StyleIconEngine, which searches the skin's folder
 * and then its fallback folders through loadIconForEngine; iconByPrefixAbs assembles the mode and
 * state pictures from files with fixed name endings. The engine remembers the resource path and
 * scale it loaded for and loads again when either has changed, so icons already handed out follow
 * a change of skin. An absolute name is loaded once and stays as it is.
 */
#include "style/StyleIcons.h"

#include "style/UiScale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QSvgRenderer>

#include <cmath>
#include <optional>

namespace Vemra::Style {

namespace {

// Names that must not get the skin's folder put in front. An empty name counts too, so that
// styleResourcePath returns it unchanged instead of the bare folder. The second-character test
// catches drive names such as C:\icons.
bool isAbsoluteName(const QString& name)
{
    if (name.isEmpty())
        return true;
    const QChar first = name.at(0);
    return first == QLatin1Char('$') || first == QLatin1Char('/') || first == QLatin1Char(':') ||
           first == QLatin1Char('\\') || (name.size() > 1 && name.at(1) == QLatin1Char(':'));
}

QString applicationResourcePath()
{
    return QApplication::style()->property("ResourcePath").toString();
}

// The pictures of one icon, by the QIcon mode and state they fill.
struct IconPictures {
    QPixmap normalOff, activeOff, selectedOff, disabledOff;
    std::optional<QPixmap> normalOn, activeOn, selectedOn, disabledOn;

    QIcon icon() const
    {
        QIcon result;
        // A null pixmap is left out, and QIcon then derives that mode from the pictures it has.
        const auto add = [&result](const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) {
            if (!pixmap.isNull())
                result.addPixmap(pixmap, mode, state);
        };
        add(normalOff, QIcon::Normal, QIcon::Off);
        add(activeOff, QIcon::Active, QIcon::Off);
        add(selectedOff, QIcon::Selected, QIcon::Off);
        add(disabledOff, QIcon::Disabled, QIcon::Off);
        for (const auto& [pixmap, mode] : {std::pair{normalOn, QIcon::Normal}, std::pair{activeOn, QIcon::Active},
                                           std::pair{selectedOn, QIcon::Selected},
                                           std::pair{disabledOn, QIcon::Disabled}})
            if (pixmap)
                add(*pixmap, mode, QIcon::On);
        return result;
    }
};

// A missing picture borrows from a related one: hovered from normal, clicked from hovered,
// disabled from a faded normal. With just -normal and -normal-hovered, a clicked icon shows the
// hovered picture. Without -normal there is no icon.
QIcon svgIcon(const QString& prefix, const QSize& size, double scale, bool warn)
{
    QSvgRenderer renderer;
    const auto render = [&](const char* ending) -> std::optional<QPixmap> {
        const QString path = prefix + QLatin1String(ending);
        if (!QFile::exists(path) || !renderer.load(path))
            return std::nullopt;
        return renderSvgPixmap(renderer, size, scale);
    };
    const std::optional<QPixmap> normal = render("-normal.svg");
    if (!normal) {
        if (warn)
            qWarning("Style::iconByPrefixAbsSvg('%s') is failed\n", qUtf8Printable(prefix + "-normal.svg"));
        return {};
    }
    IconPictures p;
    p.normalOff = *normal;
    p.activeOff = render("-normal-hovered.svg").value_or(p.normalOff);
    p.selectedOff = render("-normal-clicked.svg").value_or(p.activeOff);
    p.disabledOff = render("-normal-disabled.svg").value_or(fadedPixmap(p.normalOff, 0.25));
    p.normalOn = render("-checked.svg");
    if (p.normalOn) {
        p.activeOn = render("-checked-hovered.svg").value_or(*p.normalOn);
        p.selectedOn = render("-checked-clicked.svg").value_or(*p.activeOn);
        p.disabledOn = render("-checked-disabled.svg").value_or(fadedPixmap(*p.normalOn, 0.25));
    } else {
        // A missing checked picture is normal for icons that can't be checked; the warning is for
        // one that exists but could not be loaded.
        if (warn && QFile::exists(prefix + QLatin1String("-checked.svg")))
            qWarning("Style::iconByPrefixAbsSvg('%s') is failed\n", qUtf8Printable(prefix + "-checked.svg"));
        // Without checked pictures the on state gets just this one, so an active, switched-on icon
        // shows the clicked look.
        p.activeOn = p.selectedOff;
    }
    return p.icon();
}

QIcon rasterIcon(const QString& prefix, const QSize& size, double scale, bool warn)
{
    const auto load = [&](const char* ending) -> std::optional<QPixmap> {
        QPixmap pixmap = loadScaledPixmap(prefix + QLatin1String(ending), size, scale);
        return pixmap.isNull() ? std::nullopt : std::optional<QPixmap>(pixmap);
    };
    IconPictures p;
    // The plain name selects a smaller naming scheme with -hover, -disabled and -clicked. If it
    // loads, the -normal and -checked files are not looked at.
    if (const std::optional<QPixmap> plain = load(".png")) {
        p.normalOff = *plain;
        p.activeOff = load("-hover.png").value_or(p.normalOff);
        p.disabledOff = load("-disabled.png").value_or(QPixmap());
        p.activeOn = load("-clicked.png").value_or(p.activeOff);
        return p.icon();
    }
    const std::optional<QPixmap> normal = load("-normal.png");
    if (!normal) {
        if (warn)
            qWarning("Style::iconByPrefixAbs('%s') is failed\n", qUtf8Printable(prefix + "-normal.*"));
        return {};
    }
    p.normalOff = *normal;
    p.activeOff = load("-normal-hovered.png").value_or(p.normalOff);
    p.selectedOff = load("-normal-clicked.png").value_or(p.activeOff);
    // A null pixmap leaves the disabled look to QIcon, whereas svgIcon makes a faded one itself.
    p.disabledOff = load("-normal-disabled.png").value_or(QPixmap());
    p.normalOn = load("-checked.png");
    if (p.normalOn) {
        p.activeOn = load("-checked-hovered.png").value_or(*p.normalOn);
        p.selectedOn = load("-checked-clicked.png").value_or(*p.activeOn);
        p.disabledOn = load("-checked-disabled.png");
    } else {
        p.activeOn = p.selectedOff;
    }
    return p.icon();
}

// The folders a skin falls back to for icons it does not hold, after its own.
QStringList iconFallbackFolders(const QString& styleName)
{
    const QString gray = QStringLiteral(":/Styles/ModernGray/");
    const QString dark = QStringLiteral(":/Styles/DarkStyle/");
    const QString mid = QStringLiteral(":/Styles/MidStyle/");
    const QString light = QStringLiteral(":/Styles/VemraStyle/");
    if (styleName == QLatin1String("ModernDarkShadow") || styleName == QLatin1String("ModernMidShadow"))
        return {gray, dark, mid, light};
    if (styleName == QLatin1String("ModernLightShadow"))
        return {QStringLiteral(":/Styles/ModernStyle/"), light};
    if (styleName == QLatin1String("ModernGray"))
        return {dark, mid, light};
    if (styleName == QLatin1String("MidStyle"))
        return {dark, light};
    // The other lists end with this skin's folder, so it has nothing further to fall back to.
    if (styleName == QLatin1String("VemraStyle"))
        return {};
    return {light};
}

// The natural size of a picture file: an SVG's default size, a raster file's stored size.
QSize naturalPictureSize(const QString& path)
{
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return QSvgRenderer(path).defaultSize();
    return QImageReader(path).size();
}

} // namespace

QIcon iconByPrefixAbs(const QString& prefix, const QSize& size, bool warn)
{
    if (prefix.isEmpty())
        return {};
    const double scale = styleScale();
    // This one file decides the format for the whole icon: if it exists, PNG files with the same
    // prefix are not tried, even when the SVG can't be loaded.
    if (QFile::exists(prefix + QLatin1String("-normal.svg")))
        return svgIcon(prefix, size, scale, warn);
    return rasterIcon(prefix, size, scale, warn);
}

QIcon loadIconForEngine(const QString& name, const QSize& size)
{
    QIcon icon = iconByPrefixAbs(applicationResourcePath() + name, size, false);
    const QStringList folders = iconFallbackFolders(QApplication::style()->objectName());
    // The first folder that yields an icon supplies all its pictures; states are not mixed across
    // folders. Probing is silent, and one warning follows when the list is exhausted.
    for (auto folder = folders.cbegin(); icon.isNull() && folder != folders.cend(); ++folder)
        icon = iconByPrefixAbs(*folder + name, size, false);
    if (icon.isNull())
        qWarning("Style::loadIconForEngine('%s') is failed\n", qUtf8Printable(name));
    return icon;
}

StyleIconEngine::StyleIconEngine(const QString& name, const QSize& size)
    : resourcePath(applicationResourcePath()), name(name), scale(styleScale()), size(size)
{
    icon = loadIconForEngine(name, size);
}

// paint, actualSize and pixmap call this first, since Qt may use an icon long after it was made.
// Without it a button would keep the pictures of the former skin or scale.
void StyleIconEngine::resolveIfStale()
{
    const QString currentPath = applicationResourcePath();
    const double currentScale = styleScale();
    if (currentPath == resourcePath && currentScale == scale)
        return;
    // Both are stored along with the new result, so a failed search is not repeated at each paint
    // but waits for the next change.
    resourcePath = currentPath;
    scale = currentScale;
    icon = loadIconForEngine(name, size);
}

void StyleIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    resolveIfStale();
    icon.paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize StyleIconEngine::actualSize(const QSize& requested, QIcon::Mode mode, QIcon::State state)
{
    resolveIfStale();
    return icon.actualSize(requested, mode, state);
}

QPixmap StyleIconEngine::pixmap(const QSize& requested, QIcon::Mode mode, QIcon::State state)
{
    resolveIfStale();
    return icon.pixmap(requested, mode, state);
}

QIconEngine* StyleIconEngine::clone() const
{
    return new StyleIconEngine(*this);
}

QString styleResourcePath(const QString& name)
{
    return isAbsoluteName(name) ? name : applicationResourcePath() + name;
}

QIcon styleIcon(const QString& name, const QSize& size)
{
    if (isAbsoluteName(name))
        return Vemra::Style::iconByPrefixAbs(name, size, true);
    auto* engine = new Vemra::Style::StyleIconEngine(name, size);
    // An engine without pictures is deleted here, as no QIcon owns it yet, and the caller gets a
    // null icon it can test for. Otherwise QIcon takes ownership.
    if (engine->resolvedIcon().isNull()) {
        delete engine;
        return {};
    }
    return QIcon(engine);
}

void setStyledIcon(QAbstractButton* button, const char* iconName, const char* shapeName, const QSize& size)
{
    button->setProperty("vemraShape", QString::fromLatin1(shapeName));
    button->setProperty("vemraIcon", QString::fromLatin1(iconName));
    if (size.width() > 0 && size.height() > 0)
        button->setProperty("vemraIconSize", size);
    button->setIcon(styleIcon(QString::fromLatin1(iconName), size));
}

void setButtonShape(QObject* object, const char* shapeName)
{
    object->setProperty("vemraShape", QString::fromLatin1(shapeName));
    auto* button = qobject_cast<QAbstractButton*>(object);
    // actualSize doesn't exceed the request, so a generous one yields the icon's own size, up to
    // 512 pixels.
    if (button && !button->icon().isNull())
        button->setIconSize(button->icon().actualSize(QSize(512, 512), QIcon::Normal, QIcon::Off));
}

bool renderStylePixmap(QPixmap& out, const QString& path, const QSize& size)
{
    // A given size is final and isn't scaled again; without one, the natural size is multiplied.
    // At a scale of 1.5 a 32 x 32 SVG becomes 48 x 48, but asked for at 20 x 20 it stays 20 x 20.
    const double scale = size.width() > 0 && size.height() > 0 ? 1.0 : styleScale();
    if (path.right(4).compare(QLatin1String(".svg"), Qt::CaseInsensitive) == 0) {
        // Skins probe their fallback folders: a missing file is an answer, not a warning.
        QSvgRenderer renderer;
        if (!QFile::exists(path) || !renderer.load(path))
            return false;
        out = renderSvgPixmap(renderer, size, scale);
    } else {
        out = loadScaledPixmap(path, size, scale);
    }
    return !out.isNull();
}

QPixmap renderSvgPixmap(QSvgRenderer& renderer, const QSize& size, double scale)
{
    const QSize base = size.width() > 0 && size.height() > 0 ? size : renderer.defaultSize();
    QImage image(static_cast<int>(scale * base.width()), static_cast<int>(scale * base.height()),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap loadScaledPixmap(const QString& path, const QSize& size, double scale)
{
    QPixmap pixmap(path);
    if (scale == 1.0 || pixmap.isNull())
        return pixmap;
    if (size.width() > 0 && size.height() > 0)
        return pixmap.scaled(static_cast<int>(scale * size.width()), static_cast<int>(scale * size.height()),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Height leads and width follows in proportion: 40 x 20 at 1.5 becomes 60 x 30. With a given
    // size, the branch above stretches the picture without keeping its proportions.
    return pixmap.scaledToHeight(static_cast<int>(scale * pixmap.height()), Qt::SmoothTransformation);
}

QPixmap fadedPixmap(const QPixmap& pixmap, double opacity)
{
    QImage image(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
    return QPixmap::fromImage(image);
}

QCursor loadSvgCursor(const char* name, int hotX, int hotY, const QSize& size)
{
    const QString path = QStringLiteral(":/cursors/") + QString::fromUtf8(name);
    const bool sized = size.width() > 0 && size.height() > 0;
    QPixmap picture;
    // A cursor is returned in any case: a missing or broken picture gives the arrow.
    if (!renderStylePixmap(picture, path, sized ? size : QSize()))
        return QCursor(Qt::ArrowCursor);
    // The hot spot is given on the picture's natural size: it moves with the picture.
    const QSize natural = naturalPictureSize(path);
    const auto move = [](int hot, int scaledSide, int naturalSide) {
        // A hot spot at 8 on a 32 pixel wide picture drawn at 48 moves to 12. Negative values pass
        // unchanged because QCursor reads -1 as the centre, and the size test prevents a division
        // by zero.
        return hot < 0 || naturalSide <= 0 ? hot : static_cast<int>(std::lround(hot * double(scaledSide) / naturalSide));
    };
    return QCursor(picture, move(hotX, picture.width(), natural.width()), move(hotY, picture.height(), natural.height()));
}

QPixmap appIconPixmap(int size, bool scaled)
{
    const int width = scaled ? qRound(size * styleScale()) : size;
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        return {};
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty())
        return {};
    QSize widest = sizes.first();
    // Takes the first size in list order that is wide enough. With 16, 32 and 48, a width of 40
    // shrinks the 48 picture; a width of 64 runs through and enlarges the 48 one, which widest has
    // picked up by then.
    for (const QSize& available : sizes) {
        if (available.width() == width)
            return icon.pixmap(available);
        if (available.width() > width)
            return icon.pixmap(available).scaledToWidth(width, Qt::SmoothTransformation);
        if (available.width() > widest.width())
            widest = available;
    }
    // None is as wide: enlarge the sharpest picture there is.
    return icon.pixmap(widest).scaledToWidth(width, Qt::SmoothTransformation);
}

QRegion roundedMaskRegion(const QRect& rect)
{
    // QRect::right() is left + width - 1, so a zero width or height is caught here as well as a
    // negative one.
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return {};
    QBitmap bitmap(rect.size());
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The radius grows with the scale: 9 becomes 13.5 at 1.5. The path reaches half a pixel beyond
    // the rectangle on each side.
    const double radius = 9 * styleScale();
    path.addRoundedRect(QRectF(rect.x() - 0.5, rect.y() - 0.5, rect.width() + 1, rect.height() + 1), radius, radius,
                        Qt::AbsoluteSize);
    painter.fillPath(path, QBrush(Qt::color1));
    painter.end();
    // Pixels painted with color1 form the region; the corners left at color0 are outside it.
    return QRegion(bitmap);
}

} // namespace Vemra::Style
