/*
 * Loads a skin's palettes and pictures from its resource folder, prepares widgets for the skin,
 * draws item text and animates busy progress bars. The skin's name decides the folder, and both
 * the palette paths and the pixmap cache keys are built from it. Palettes are read on first use
 * and then kept in the style object, so the name has to be set before the first lookup; pictures
 * go into the application-wide QPixmapCache. Polishing a progress bar installs the event filter,
 * whose show and hide events keep the list of visible bars and run one timer for all of them.
 */
#include "style/classic/VemraStyle.h"

#include "common/WidgetKinds.h"

#include "style/ExtendedColorRole.h"
#include "style/StyleIcons.h"
#include "style/StyleResources.h"
#include "style/UiScale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QMenuBar>
#include <QPainter>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QSpinBox>
#include <QSplitterHandle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QXmlStreamReader>

#include <stdexcept>

namespace Vemra::Style {

namespace {

// Reads one of the skin's palette files; a missing or rejected file leaves start.
template <typename Palette, typename Reader>
Palette readPaletteFile(const QString& path, const Palette& start, Reader read)
{
    // The reader works on this file as it parses, so the file must stay open until read returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Can not find standard palette file:" << path;
        return start;
    }
    QXmlStreamReader reader(&file);
    // Only std::runtime_error counts as a rejected file; any other exception passes through to the
    // caller.
    try {
        return read(reader, start);
    } catch (const std::runtime_error&) {
        qDebug() << "Can not parse standard palette file:" << path;
        return start;
    }
}

} // namespace

QPalette readStandardPaletteFile(const QString& path)
{
    return readPaletteFile(path, QPalette(), readStandardPalette);
}

VemraStyle::VemraStyle()
{
    // Neither palette is loaded here, so a skin that calls setSkinName again in its own
    // constructor still gets its own files.
    setSkinName("VemraStyle");
    registerStyleResources();
}

VemraStyle::~VemraStyle() = default;

void VemraStyle::setSkinName(const char* name)
{
    setObjectName(QString::fromLatin1(name));
    // "DarkStyle" gives ":/Styles/DarkStyle/". The closing slash is needed because callers append
    // file names directly. Palettes that were already loaded are not dropped here.
    setProperty("ResourcePath", QStringLiteral(":/Styles/%1/").arg(QLatin1String(name)));
}

QString VemraStyle::resourcePath() const
{
    return property("ResourcePath").toString();
}

const ExtendedPalette* VemraStyle::extendedPalette() const
{
    // Filled on the first call from a const method. If the file is missing or rejected, the
    // default palette is kept just the same, so the file is not tried again and the result is
    // never null. The style keeps ownership.
    if (!extendedPaletteMap)
        extendedPaletteMap = std::make_unique<ExtendedPalette>(
            readPaletteFile(resourcePath() + QLatin1String("Extended.palette"), ExtendedPalette(), readExtendedPalette));
    return extendedPaletteMap.get();
}

QPalette VemraStyle::standardPalette() const
{
    // Works like extendedPalette, but hands out a copy, so callers may change what they receive.
    if (!standardPaletteCache)
        standardPaletteCache =
            std::make_unique<QPalette>(readStandardPaletteFile(resourcePath() + QLatin1String("Standard.palette")));
    return *standardPaletteCache;
}

// Looks in the cache, then in the skin's own folder, then in the fallback folders. When nothing is
// found it returns false, and that failure is not cached, so the next call searches again.
bool VemraStyle::loadSkinPixmap(const char* name, QPixmap* out) const
{
    const QString relative = QString::fromLatin1(name);
    const QString key = resourcePath() + relative;
    if (QPixmapCache::find(key, out))
        return true;
    if (renderStylePixmap(*out, key)) {
        QPixmapCache::insert(key, *out);
        return true;
    }
    // Skins that lack a picture borrow it from the classic dark tree, then the light one.
    const QString current = QApplication::style()->objectName();
    // The application's current style decides here, not this object. DarkStyle needs no entry, as
    // its own folder was already tried under key.
    const bool dark = current == QLatin1String("ModernGray") || current == QLatin1String("MidStyle") ||
                      current == QLatin1String("ModernDarkShadow");
    const bool found = (dark && renderStylePixmap(*out, QStringLiteral(":/Styles/DarkStyle/") + relative)) ||
                       renderStylePixmap(*out, QStringLiteral(":/Styles/VemraStyle/") + relative);
    // A borrowed picture is stored under the skin's own key, so the next call finds it at once
    // without repeating the search.
    if (found)
        QPixmapCache::insert(key, *out);
    return found;
}

QPixmap VemraStyle::patternPixmap(int cell) const
{
    // The key uses the number asked for, before the default size replaces it, so a request for 0
    // finds its own entry next time.
    const QString key = resourcePath() + QLatin1String("emptyPattern_") + QString::number(cell);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // A cell of 0 would divide by zero in the loop below.
    if (cell < 1)
        cell = qRound(3 * scale);
    // Two cells each way make the smallest tile that repeats without a seam. With cell 3 the tile
    // is 6x6: (0, 0) and (3, 3) are white, (3, 0) and (0, 3) grey.
    QImage image(2 * cell, 2 * cell, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, ((x / cell) % 2 == (y / cell) % 2) ? 0xffffffffu : 0xffccccccu);
    const QPixmap tile = QPixmap::fromImage(image);
    QPixmapCache::insert(key, tile);
    return tile;
}

void VemraStyle::polishTopBarAndIcon(QWidget* w, bool whiteTopBarText) const
{
    // The shape and icon properties are read at this moment; a later change shows only when the
    // widget is polished again.
    if (w->property("vemraShape").toString() == QLatin1String("TopBar")) {
        w->setContentsMargins(0, 0, 0, 0);
        if (auto* frame = qobject_cast<QFrame*>(w))
            frame->setFrameStyle(int(QFrame::NoFrame) | int(QFrame::Plain));
        QPalette palette = w->palette();
        palette.setBrush(QPalette::Window,
                         extendedPaletteColor(*extendedPalette(), TopBarBackground, palette.color(QPalette::Window)));
        if (whiteTopBarText)
            palette.setBrush(QPalette::WindowText, QColor(Qt::white));
        w->setPalette(palette);
        // Without this an ordinary child widget would not paint the Window brush set above.
        w->setAutoFillBackground(true);
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    const QString iconName = w->property("vemraIcon").toString();
    if (button && !iconName.isEmpty()) {
        const QSize iconSize = w->property("vemraIconSize").toSize();
        // An icon the program has already set is kept; the named one only fills a gap.
        if (button->icon().isNull())
            button->setIcon(styleIcon(iconName, iconSize));
        // Only shaped buttons have their icon size set: the requested size if it is valid and not
        // empty, otherwise the icon's own size, up to 512x512.
        if (!button->icon().isNull() && !w->property("vemraShape").toString().isEmpty())
            button->setIconSize(iconSize.isValid() && !iconSize.isEmpty()
                                    ? iconSize
                                    : button->icon().actualSize(QSize(512, 512), QIcon::Normal, QIcon::Off));
    }
}

void VemraStyle::polish(QWidget* w)
{
    polishTopBarAndIcon(w, true);
    if (wantsHover(w, true))
        w->setAttribute(Qt::WA_Hover, true);
    if (qobject_cast<QMenuBar*>(w) || onToolBar(w))
        w->setBackgroundRole(QPalette::Window);
    // The filter reports when the bar is shown or hidden, which is what starts and stops the
    // animation timer.
    if (qobject_cast<QProgressBar*>(w))
        w->installEventFilter(this);
}

void VemraStyle::unpolish(QWidget* w)
{
    if (wantsHover(w, false))
        w->setAttribute(Qt::WA_Hover, false);
    if (qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBox*>(w) || onToolBar(w))
        w->setBackgroundRole(QPalette::Button);
    if (qobject_cast<QProgressBar*>(w))
        w->removeEventFilter(this);
}

void VemraStyle::polish(QApplication* app)
{
    scaleFont(app);
    QCommonStyle::polish(app);
}

void VemraStyle::unpolish(QApplication* app)
{
    QCommonStyle::unpolish(app);
}

void VemraStyle::polish(QPalette& palette)
{
    QCommonStyle::polish(palette);
}

QPixmap VemraStyle::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap, const QStyleOption* option) const
{
    // Icons of controls whose disabled text is not greyed are not greyed either.
    if (iconMode == QIcon::Disabled && option &&
        option->palette.color(QPalette::Active, QPalette::WindowText) ==
            option->palette.color(QPalette::Disabled, QPalette::WindowText))
        iconMode = QIcon::Active;
    return QCommonStyle::generatedIconPixmap(iconMode, pixmap, option);
}

void VemraStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                              const QString& text, QPalette::ColorRole textRole) const
{
    if (text.isEmpty())
        return;
    // Each return below puts this pen back, so callers keep their own colour.
    const QPen keptPen = painter->pen();
    if (textRole != QPalette::NoRole) {
        // Only the brush changes; the width of the caller's pen is carried over.
        QPen pen(palette.brush(textRole), keptPen.widthF());
        painter->setPen(pen);
    }
    const QRect textRect = rect.adjusted(0, -1, 0, 0);
    // The hints are asked through proxy(), so a style wrapped around this one can change them.
    // Dithering comes first and returns: the text is drawn, then a pattern in the background
    // colour is laid over the bounds that drawText reported.
    if (!enabled && proxy()->styleHint(SH_DitherDisabledText)) {
        QRect bounds;
        painter->drawText(textRect, flags, text, &bounds);
        painter->fillRect(bounds, QBrush(painter->background().color(), Qt::Dense5Pattern));
        painter->setPen(keptPen);
        return;
    }
    if (!enabled && proxy()->styleHint(SH_EtchDisabledText)) {
        const QPen textPen = painter->pen();
        const QColor inactive = palette.color(QPalette::Inactive, textRole);
        // The weights add up to 32, so a grey of 128 stays 128 and, being below 141, gets a Light
        // shadow; white gives 255 and gets the fixed grey.
        const int grey = (11 * inactive.red() + 16 * inactive.green() + 5 * inactive.blue()) / 32;
        painter->setPen(grey < 141 ? palette.color(QPalette::Light) : QColor(180, 180, 180));
        // The shadow's offset grows at half the rate of the scale: 1 pixel at scale 1, 1.5 at
        // scale 2. It is drawn before the real text, which must cover it.
        const double shift = (scale - 1) * 0.5 + 1;
        painter->drawText(QRectF(textRect).translated(shift, shift), flags, text);
        painter->setPen(textPen);
    }
    painter->drawText(textRect, flags, text);
    painter->setPen(keptPen);
}

// Only watches: it returns false for each event, so the bars still handle their own.
bool VemraStyle::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (qobject_cast<QProgressBar*>(watched)) {
            animatedProgressBars.append(watched);
            // Only the first visible bar starts the clock and the timer; later ones join the
            // running animation. The interval of 40 ms gives about 25 steps a second.
            if (animatedProgressBars.size() == 1) {
                animationTime.start();
                animationTimerId = startTimer(40, Qt::CoarseTimer);
            }
        }
        break;
    case QEvent::Hide:
    case QEvent::Destroy:
        if (!animatedProgressBars.isEmpty()) {
            // Comparing pointers is enough here, so no cast is made, and removeAll also clears an
            // entry added twice. The timer stops with the last bar.
            animatedProgressBars.removeAll(watched);
            if (animatedProgressBars.isEmpty() && animationTimerId) {
                killTimer(animationTimerId);
                animationTimerId = 0;
            }
        }
        break;
    default:
        break;
    }
    return false;
}

void VemraStyle::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == animationTimerId) {
        // The step comes from elapsed time, not from counting ticks, so late ticks do not slow the
        // animation: after 130 ms it is 3.
        animationStep = static_cast<int>(animationTime.elapsed() / 40);
        // Only busy bars, whose minimum and maximum are both 0, are repainted; the others stay
        // listed but cost no drawing.
        for (QObject* object : std::as_const(animatedProgressBars))
            if (auto* bar = qobject_cast<QProgressBar*>(object); bar && bar->minimum() == 0 && bar->maximum() == 0)
                bar->update();
    }
    event->ignore();
}

} // namespace Vemra::Style
