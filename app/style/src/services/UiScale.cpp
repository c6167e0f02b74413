/*
 * Chooses the interface's scale factor, installs a style with it and rescales widgets, layouts and
 * the application font to match. applyStyle checks the requested factor, caps it by the screen,
 * stores it in a VemraStyle and then sends the top-level widgets through scaleWidget and
 * scaleLayout. Those two keep unscaled sizes in dynamic properties on the objects themselves, so
 * repeated scaling starts from the base and does not accumulate. Later calls read the factor back
 * from the installed style, which therefore has to be in place first.
 */
#include "style/UiScale.h"

#include "services/AutoScaleCache.h"
#include "style/StyleEnvironment.h"
#include "style/classic/VemraStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLayout>
#include <QPixmapCache>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <span>

namespace Vemra::Style {

namespace {

// The factors the scale list can offer, smallest first.
constexpr double scaleLadder[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The factor the automatic scale settled on so far; negative before the first call.
double autoScaleCache = -1.0;

// Quarter steps up to 2, half steps above; halves round up.
double roundScale(double v)
{
    // 1.375 gives floor(5.5 + 0.5) = 6 quarter steps, so 1.5; 2.3 gives floor(4.6 + 0.5) = 5 half
    // steps, so 2.5.
    return v <= 2.0 ? std::floor(v * 4.0 + 0.5) / 4.0 : std::floor(v * 2.0 + 0.5) / 2.0;
}

// "125%": the factor as whole percent.
QString percentText(double factor)
{
    return QString::number(static_cast<int>(factor * 100)) + QLatin1Char('%');
}

// Presence is what counts: a property set to false still marks the object, and only an invalid
// QVariant clears it.
bool hasProperty(const QObject* object, const char* name)
{
    return object->property(name).isValid();
}

// Drops the fraction: a spacing of 5 at 1.25 is 6.25 and becomes 6.
int truncScaled(int value, double scale)
{
    return static_cast<int>(value * scale);
}

// Rounds to the nearest pixel, 33 at 1.5 giving 50, and stops each side at cap so that an
// unlimited maximum does not grow past QWIDGETSIZE_MAX.
QSize roundScaled(QSize size, double scale, int cap)
{
    return QSize(std::min(cap, qRound(size.width() * scale)), std::min(cap, qRound(size.height() * scale)));
}

// One side of a widget's size limits: the base value is kept once, the first time the
// widget is scaled by a factor other than 1, and every later scaling starts from it.
template <typename Get, typename Set>
void scaleSizeLimit(QWidget* widget, const char* baseProperty, double scale, const QSize& unset, Get get, Set set)
{
    // A minimum of 100 scaled to 1.25 and then to 1.5 goes to 125 and 150, because the second call
    // multiplies the recorded 100. The recorded base is used at factor 1 too, which brings the
    // original size back.
    const QVariant base = widget->property(baseProperty);
    if (base.isValid()) {
        set(roundScaled(base.toSize(), scale, QWIDGETSIZE_MAX));
        return;
    }
    const QSize current = get();
    if (scale == 1.0 || current == unset)
        return;
    // From here on the recorded base wins: a limit that other code sets later is overwritten at
    // the next scaling.
    widget->setProperty(baseProperty, current);
    set(roundScaled(current, scale, QWIDGETSIZE_MAX));
}

// One spacing of a layout, scaled from its base value as scaleSizeLimit does.
template <typename Get, typename Set>
void scaleSpacing(QLayout* layout, const char* baseProperty, double scale, bool keepZero, Get get, Set set)
{
    const QVariant base = layout->property(baseProperty);
    if (base.isValid()) {
        set(truncScaled(base.toInt(), scale));
        return;
    }
    const int current = get();
    // Without keepZero a spacing of 0 is not recorded, so a non-zero spacing set later can still
    // become the base.
    if (scale == 1.0 || (current == 0 && !keepZero))
        return;
    layout->setProperty(baseProperty, current);
    set(truncScaled(current, scale));
}

// Row heights or column widths of a grid, kept as "h0,h1,...". A kept list whose length no
// longer matches the grid (rows were added since) is left alone for this scaling.
template <typename Get, typename Set>
void scaleGridLines(QGridLayout* grid, const char* baseProperty, int count, double scale, Get get, Set set)
{
    const QVariant base = grid->property(baseProperty);
    if (base.isValid()) {
        // A kept "10,0,20" at 1.5 sets 15, 0 and 30.
        const QStringList parts = base.toString().split(QLatin1Char(','));
        if (parts.size() != count)
            return;
        for (int i = 0; i < count; ++i)
            set(i, truncScaled(parts[i].toInt(), scale));
        return;
    }
    if (scale == 1.0)
        return;
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QString::number(get(i)));
    // The list has to be stored before the loop below, which overwrites the values that get
    // returns.
    grid->setProperty(baseProperty, parts.join(QLatin1Char(',')));
    for (int i = 0; i < count; ++i)
        set(i, truncScaled(get(i), scale));
}

void scaleMargins(QLayout* layout, double scale)
{
    const QVariant base = layout->property("MarginsScaled");
    QRect margins;
    if (base.isValid()) {
        margins = base.toRect();
    } else {
        const QMargins current = layout->contentsMargins();
        if (scale == 1.0 || current.isNull())
            return;
        // The QRect merely carries four numbers: right travels as its width and bottom as its
        // height, and the call below unpacks them the same way.
        margins = QRect(current.left(), current.top(), current.right(), current.bottom());
        layout->setProperty("MarginsScaled", margins);
    }
    layout->setContentsMargins(truncScaled(margins.x(), scale), truncScaled(margins.y(), scale),
                               truncScaled(margins.width(), scale), truncScaled(margins.height(), scale));
}

// Null when the application runs with a style that is not a VemraStyle; callers must check.
VemraStyle* applicationSkin()
{
    return qobject_cast<VemraStyle*>(QApplication::style());
}

} // namespace

// Makes the next autoUiScale call read the logical DPI again. Until then its last result is an
// upper bound for later ones.
void forgetAutoUiScale()
{
    autoScaleCache = -1.0;
}

double styleScale()
{
    const VemraStyle* skin = applicationSkin();
    return skin ? skin->scale : 1.0;
}

double screenScaleLimit()
{
    const QSize size = Vemra::Style::primaryScreenInfo().virtualSize;
    // A 1920 x 1080 desktop gives min(2.16, 2.13) = 2.13, which roundScale turns into a limit of
    // 2.
    const double v = std::min(size.height() / 500.0, size.width() / 900.0);
    return roundScale(std::clamp(v, 1.0, 3.0));
}

double autoUiScale()
{
    if (autoScaleCache < 0.0)
        autoScaleCache = std::trunc(Vemra::Style::primaryScreenInfo().logicalDpi) / 96.0;
    const double c = std::min(screenScaleLimit(), std::max(autoScaleCache, 1.0));
    // The capped factor is stored, not just returned. At 144 DPI the start is 1.5; a screen
    // limited to 1.25 lowers it to 1.25, and a larger screen does not raise it again before
    // forgetAutoUiScale.
    autoScaleCache = c;
    return roundScale(c);
}

// The order matters: the factor goes into the skin first, faked looks are cleared before the new
// palette and style arrive, and widgets are scaled once the style is installed.
void applyStyle(QStyle* style, double scale)
{
    // A stored factor outside the offered range (or no number at all) counts as automatic.
    if (!(scale >= 1.0 && scale <= 3.0))
        scale = autoUiScale();
    scale = std::min(screenScaleLimit(), scale);
    QGuiApplication::setDesktopSettingsAware(false);
    if (auto* skin = qobject_cast<VemraStyle*>(style))
        skin->scale = scale;
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->setProperty("FakeDisabled", QVariant());
        // allWidgets lists child widgets as well, so no recursion is needed here.
        restoreFakePalette(widget, false);
    }
    QApplication::setPalette(style->standardPalette());
    // Pixmaps cached under the previous skin or factor must not be reused.
    QPixmapCache::clear();
    // QApplication takes ownership of the style, so the caller must not delete it.
    QApplication::setStyle(style);
    for (QWidget* widget : QApplication::topLevelWidgets())
        scaleWidget(widget, true, scale);
    // The application object lives above the styles: reach it through its meta-object.
    QObject* app = QCoreApplication::instance();
    if (app && app->metaObject()->indexOfMethod("setStyleScale(double)") >= 0) {
        // The direct connection runs the call at once, so the application object has the new
        // factor before emitStyleChanged is invoked.
        QMetaObject::invokeMethod(app, "setStyleScale", Qt::DirectConnection, Q_ARG(double, scale));
        QMetaObject::invokeMethod(app, "emitStyleChanged", Qt::DirectConnection);
    }
}

void fillScaleCombo(QComboBox* combo)
{
    const double limit = screenScaleLimit();
    QList<double> factors;
    for (const double factor : scaleLadder) {
        // The ladder ascends, so the first factor above the limit ends the list.
        if (factor > limit)
            break;
        factors.append(factor);
    }
    fillScaleCombo(combo, factors);
}

void fillScaleCombo(QComboBox* combo, const QList<double>& factors)
{
    if (!combo)
        return;
    combo->clear();
    combo->setIconSize(QSize(0, 0));
    const double stored = Vemra::Style::styleSetting(QStringLiteral("UIScale"), 0.0).toDouble();
    // Index 0 is the automatic entry with data 0.0 and index 1 the separator, so factors start at
    // index 2.
    combo->addItem(QApplication::tr("Auto"), 0.0);
    combo->insertSeparator(1);
    for (const double factor : factors)
        combo->addItem(percentText(factor), factor);
    // A stored factor that this screen does not offer stays the user's choice: it is shown
    // (marked when the window would not fit) so that OK without a new pick keeps it.
    if (stored >= 1.0 && stored <= 3.0 && combo->findData(stored) < 0) {
        int at = combo->count();
        // Walks back over larger factors to keep the list ascending: a stored 1.3 among 1, 1.25
        // and 1.5 lands between 1.25 and 1.5.
        while (at > 2 && combo->itemData(at - 1).toDouble() > stored)
            --at;
        const bool tooLarge = factors.isEmpty() || stored > factors.last();
        combo->insertItem(at,
                          tooLarge ? QApplication::tr("%1 (too large for this screen)").arg(percentText(stored))
                                   : percentText(stored),
                          stored);
    }
    // findData returns -1 for a stored value out of range, and the max turns that into the
    // automatic entry.
    combo->setCurrentIndex(std::max(0, combo->findData(stored)));
}

// The minimum size at factor 1, as offeredUiScales expects it. With no recorded base the current
// minimum is taken as unscaled.
QSize baseMinimumSize(const QWidget* widget)
{
    const QVariant base = widget->property("MinSizeScaled");
    return base.isValid() ? base.toSize() : widget->minimumSize();
}

// Factor 1 is offered even when the window does not fit. A minimum of 800 x 600 on 1280 x 800
// allows 1.25 (1000 x 750) but not 1.5 (1200 x 900), so the result is 1 and 1.25.
QList<double> offeredUiScales(const QSize& minimumAtScale1, const QSize& available)
{
    QList<double> factors{scaleLadder[0]};
    for (const double factor : std::span(scaleLadder).subspan(1)) {
        // Rounded as the rescaling rounds size limits.
        const QSize scaled = roundScaled(minimumAtScale1, factor, QWIDGETSIZE_MAX);
        if (scaled.width() > available.width() || scaled.height() > available.height())
            break;
        factors.append(factor);
    }
    return factors;
}

// IgnoreScale exempts just this widget's own size limits; its layout and, with recurse, its child
// widgets are still scaled unless marked themselves.
void scaleWidget(QWidget* widget, bool recurse, double scale)
{
    if (!hasProperty(widget, "IgnoreScale")) {
        const QLayout::SizeConstraint constraint =
            widget->layout() ? widget->layout()->sizeConstraint() : QLayout::SetDefaultConstraint;
        // Under these constraints the layout sets the widget's minimum itself and would overwrite
        // a scaled one; the same holds for the maximum below.
        if (constraint != QLayout::SetMinimumSize && constraint != QLayout::SetMinAndMaxSize)
            scaleSizeLimit(
                widget, "MinSizeScaled", scale, QSize(0, 0), [widget] { return widget->minimumSize(); },
                [widget](QSize size) { widget->setMinimumSize(size); });
        if (constraint != QLayout::SetMaximumSize && constraint != QLayout::SetMinAndMaxSize)
            scaleSizeLimit(
                widget, "MaxSizeScaled", scale, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                [widget] { return widget->maximumSize(); }, [widget](QSize size) { widget->setMaximumSize(size); });
    }
    for (QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            if (recurse)
                scaleWidget(static_cast<QWidget*>(child), true, scale);
        } else if (auto* layout = qobject_cast<QLayout*>(child)) {
            scaleLayout(layout, scale);
        }
    }
}

void scaleLayout(QLayout* layout, double scale)
{
    if (!layout)
        return;
    if (!hasProperty(layout, "IgnoreScale")) {
        scaleMargins(layout, scale);
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            scaleSpacing(
                grid, "VSpacingScaled", scale, true, [grid] { return grid->verticalSpacing(); },
                [grid](int v) { grid->setVerticalSpacing(v); });
            scaleSpacing(
                grid, "HSpacingScaled", scale, true, [grid] { return grid->horizontalSpacing(); },
                [grid](int v) { grid->setHorizontalSpacing(v); });
            scaleGridLines(
                grid, "MinRowScaled", grid->rowCount(), scale, [grid](int i) { return grid->rowMinimumHeight(i); },
                [grid](int i, int v) { grid->setRowMinimumHeight(i, v); });
            scaleGridLines(
                grid, "MinColumnScaled", grid->columnCount(), scale,
                [grid](int i) { return grid->columnMinimumWidth(i); },
                [grid](int i, int v) { grid->setColumnMinimumWidth(i, v); });
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            scaleSpacing(
                form, "VSpacingScaled", scale, true, [form] { return form->verticalSpacing(); },
                [form](int v) { form->setVerticalSpacing(v); });
            scaleSpacing(
                form, "HSpacingScaled", scale, true, [form] { return form->horizontalSpacing(); },
                [form](int v) { form->setHorizontalSpacing(v); });
        } else {
            scaleSpacing(
                layout, "SpacingScaled", scale, false, [layout] { return layout->spacing(); },
                [layout](int v) { layout->setSpacing(v); });
        }
    }
    // Nested layouts are object children of their layout, while the widgets in it belong to the
    // parent widget and are reached by scaleWidget.
    for (QObject* child : layout->children())
        if (auto* childLayout = qobject_cast<QLayout*>(child))
            scaleLayout(childLayout, scale);
    layout->invalidate();
}

void applyStyleScale(QWidget* widget, bool recurse)
{
    if (const VemraStyle* skin = applicationSkin())
        scaleWidget(widget, recurse, skin->scale);
}

// The mark is not inherited during scaling, so exempting a whole subtree takes recurse. Sizes that
// are already scaled stay as they are.
void setIgnoreScale(QObject* object, bool on, bool recurse)
{
    if (!object)
        return;
    object->setProperty("IgnoreScale", on ? QVariant(true) : QVariant());
    if (!recurse)
        return;
    for (QObject* child : object->children())
        if (child->isWidgetType() || qobject_cast<QLayout*>(child))
            setIgnoreScale(child, on, true);
}

void scaleFont(QObject* holder)
{
    const double scale = styleScale();
    QVariant base = holder->property("FontSizeScaled");
    if (!base.isValid()) {
        base = 12;
        holder->setProperty("FontSizeScaled", base);
    }
    QFont font = QApplication::font();
    // With the default base of 12 a factor of 1.25 gives 15 pixels. The font is set for the whole
    // application, not for the holder.
    font.setPixelSize(static_cast<int>(scale * base.toInt()));
    QApplication::setFont(font);
}

void restoreFakePalette(QWidget* widget, bool recurse)
{
    if (hasProperty(widget, "FakePalette")) {
        // A default-constructed QPalette sets no colours of its own, so the widget inherits its
        // palette again.
        widget->setPalette(QPalette());
        widget->setProperty("FakePalette", QVariant());
    }
    if (!recurse)
        return;
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            restoreFakePalette(static_cast<QWidget*>(child), true);
}

// True when the widget or an ancestor up to its window is marked FakeDisabled and none of them was
// explicitly disabled without that mark. A null widget gives false.
bool isFakeDisabled(const QWidget* widget)
{
    bool seen = false;
    for (; widget; widget = widget->parentWidget()) {
        const bool marked = hasProperty(widget, "FakeDisabled");
        if (widget->testAttribute(Qt::WA_ForceDisabled) && !marked)
            return false;
        seen = seen || marked;
        if (widget->isWindow() || !widget->parentWidget())
            return seen;
    }
    return false;
}

// Children come first, so that each parent layout is recomputed from size hints already refreshed.
void updateGeometryRecursive(QWidget* widget)
{
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            updateGeometryRecursive(static_cast<QWidget*>(child));
    widget->updateGeometry();
    invalidateLayoutTree(widget->layout());
}

void invalidateLayoutTree(QLayout* layout)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* inner = item->layout())
            invalidateLayoutTree(inner);
        else
            item->invalidate();
    }
    layout->invalidate();
    layout->activate();
}

void makeSeparatorLine(QFrame* frame, bool ignoreScale)
{
    // Read before setFrameStyle, which replaces shape and shadow together.
    const QFrame::Shape shape = frame->frameShape();
    frame->setFrameStyle(int(shape) | int(QFrame::Plain));
    if (shape == QFrame::HLine)
        frame->setFixedHeight(1);
    else if (shape == QFrame::VLine)
        frame->setFixedWidth(1);
    if (ignoreScale)
        frame->setProperty("IgnoreScale", true);
}

} // namespace Vemra::Style
