/*
 * Provides a frameless dialog that paints its own title bar, border and background and handles
 * moving, resizing and maximising itself. A second window behind it draws the drop shadow; that
 * window is the dialog's parent and sits between it and the widget given by the caller. Move and
 * resize events keep the shadow aligned through placeShadow. For resizing, hitResizeZone stores
 * the edge under the pointer in zone, a press starts the drag, and resizeStep applies each pointer
 * movement. The dialog flags given at construction decide which buttons, title parts and mouse
 * actions exist.
 */
#include "gui/dialogs/FileOptionsDialog.h"

#include "ShadowBlur.h"
#include "gui/WidgetHelpers.h"
#include "kernel/ProductInfo.h"
#include "kernel/Rounding.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleCatalogue.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"
#include "style/classic/VemraStyle.h"

#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QHoverEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace Vemra::GUI {

namespace {

constexpr int kTitleBarReserve = 27;

int scaledInt(double x)
{
    return int(x * Style::styleScale());
}

int scaledRound(double x)
{
    return roundHalfAwayToInt(x * Style::styleScale());
}

QToolButton* makeTitleButton(QWidget* parent, const char* iconName)
{
    auto* button = new QToolButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    Style::setStyledIcon(button, iconName, "None", QSize(16, 16));
    return button;
}

} // namespace

// The dialog creates this object while it is itself still under construction, so the constructor
// may store the content pointer but must not use the widget.
ShadowDialogWidget::ShadowDialogWidget(QWidget* parent, QWidget* content, int size, int offset)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      content(content), size(size), offset(offset)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("JustShadow"));
    // With size 4 and offset 3 the margins are 4 at the left and top and 10 at the right and
    // bottom. The shape is drawn 3 further right and down, which leaves 7 pixels around it on each
    // side for the blur.
    setContentsMargins(size - offset + 3, size - offset + 3, size + offset + 3, size + offset + 3);
}

void ShadowDialogWidget::paintEvent(QPaintEvent*)
{
    if (!content)
        return;
    // A null cache means that the picture has to be built again; a resize or a style change resets
    // it.
    if (cache.isNull())
        cache = renderShadow();
    QPainter(this).drawPixmap(0, 0, cache);
}

QPixmap ShadowDialogWidget::renderShadow() const
{
    const QSize shape = content->size();
    QBitmap mask(shape);
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        const double radius = 9 * Style::styleScale();
        painter.drawRoundedRect(QRectF(-0.5, -0.5, shape.width() + 1, shape.height() + 1), radius, radius);
    }
    QRegion region(mask);
    if (region.isEmpty())
        region = content->visibleRegion() + content->childrenRegion();

    // The width is rounded up to a multiple of 4, so 301 becomes 304. Qt pads image rows to four
    // bytes, so the rows of this one-byte format then have no padding.
    QImage image((width() + 3) & ~3, height(), QImage::Format_Alpha8);
    image.fill(0);
    const QMargins margins = contentsMargins();
    const QRect bounds = image.rect();
    for (const QRect& r : region.translated(margins.left() + offset, margins.top() + offset)) {
        // The bytes are written directly, so each rectangle has to be cut to the image first. The
        // value 96 of 255 is an opacity of about 38 percent before the blur.
        const QRect fill = r & bounds;
        for (int y = fill.top(); y <= fill.bottom(); ++y)
            std::memset(image.scanLine(y) + fill.left(), 96, size_t(fill.width()));
    }
    blurAlphaImage(image, float(size));
    return QPixmap::fromImage(image);
}

void ShadowDialogWidget::resizeEvent(QResizeEvent* event)
{
    cache = QPixmap();
    QWidget::resizeEvent(event);
}

void ShadowDialogWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange)
        cache = QPixmap();
    QWidget::changeEvent(event);
}

// The base class gets the new shadow as its parent, so parentWidget() returns the shadow and not
// the caller's widget. The compositor is queried once here, and the result decides both the
// rounded corners and whether the shadow is shown.
FileOptionsDialog::FileOptionsDialog(QWidget* parent, int dialogFlags, Qt::WindowFlags windowFlags)
    : QDialog(new ShadowDialogWidget(parent, this, 4, 3), windowFlags | Qt::Dialog | Qt::FramelessWindowHint),
      flags(dialogFlags), translucent(compositingManagerRunning())
{
    if (parent) {
        parent->setAutoFillBackground(false);
        parent->update();
    }
    // Hover events supply the pointer position while no button is pressed, which event() needs for
    // the resize cursors.
    setAttribute(Qt::WA_Hover);
    if (translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(1, 1, 1, 1);

    if (flags & DialogClose) {
        closeButton = makeTitleButton(this, "skin/top-icon-closew");
        connect(closeButton, &QToolButton::clicked, this, &FileOptionsDialog::closeWindow);
    }
    if (flags & DialogMenu) {
        menuButton = makeTitleButton(this, "skin/menuFO");
        menuButton->setAutoRaise(true);
        menuButton->setVisible(true);
        connect(menuButton, &QToolButton::clicked, this, &FileOptionsDialog::buttonMenuClick);
    }
    if (flags & DialogMaximize) {
        maximizeButton = makeTitleButton(this, "skin/top-icon-maxw");
        connect(maximizeButton, &QToolButton::clicked, this, &FileOptionsDialog::maximizeWindow);
    }
    if (flags & DialogIcon)
        loadTitleIcon();
}

// The shadow is the dialog's parent, so deleting it at once would also delete the dialog now being
// destroyed. deleteLater postpones that until the dialog is gone. If the shadow is destroyed
// first, the cast in shadow() yields null here, because only its QWidget part is left by then.
FileOptionsDialog::~FileOptionsDialog()
{
    if (ShadowDialogWidget* behind = shadow()) {
        behind->releaseContent();
        behind->setParent(nullptr);
        behind->deleteLater();
    }
}

ShadowDialogWidget* FileOptionsDialog::shadow() const
{
    return qobject_cast<ShadowDialogWidget*>(parentWidget());
}

void FileOptionsDialog::loadTitleIcon()
{
    for (const int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
        QString path = QStringLiteral(":/appicon/Resources/") + productName() + QStringLiteral("_%1x%1.png").arg(size);
        path.remove(QLatin1Char(' '));
        // The loop stops at the first size that is absent, so a gap at 32 also leaves out 48 and
        // above.
        if (!QFile::exists(path))
            break;
        icon.addFile(path, QSize(size, size), QIcon::Normal, QIcon::Off);
    }
}

// Adds 27 to the top margin on each call, so calling it twice for one layout adds 54.
// DialogTitleSpace reserves the room although paintEvent draws nothing for that flag.
void FileOptionsDialog::reserveTitleBar(QLayout* layout, int dialogFlags)
{
    if (!layout || !(dialogFlags & (DialogIcon | DialogTitle | DialogClose | DialogTitleSpace | DialogMaximize)))
        return;
    QMargins margins = layout->contentsMargins();
    margins.setTop(margins.top() + kTitleBarReserve);
    layout->setContentsMargins(margins);
}

void FileOptionsDialog::setMenu(QMenu* menu)
{
    if (menuButton)
        menuButton->setMenu(menu);
}

void FileOptionsDialog::closeWindow()
{
    close();
}

void FileOptionsDialog::maximizeWindow()
{
    if (!maximized) {
        maximized = true;
        savedSize = QRect(QPoint(0, 0), size());
        // The window has no frame, so pos() and the corner given to setGeometry mean the same
        // point.
        savedPosition = pos();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        setGeometry(available.adjusted(3, 3, 20, 20));
        if (maximizeButton)
            Style::setStyledIcon(maximizeButton, "skin/top-icon-restoresize", "None", QSize(16, 16));
        return;
    }
    maximized = false;
    if (!savedSize.isValid())
        return;
    setGeometry(QRect(savedPosition, savedSize.size()));
    if (maximizeButton)
        Style::setStyledIcon(maximizeButton, "skin/top-icon-maxw", "None", QSize(16, 16));
}

void FileOptionsDialog::buttonMenuClick()
{
    QMenu* menu = menuButton ? menuButton->menu() : nullptr;
    if (!menu)
        return;
    const QPoint at = menuButton->mapToGlobal(QPoint(0, menuButton->height()));
    menu->setGeometry(QRect(at, menu->sizeHint()));
    menu->popup(at);
}

// Finds the edge or corner under p, given in dialog coordinates, stores it in zone and sets the
// matching cursor. For a 300 by 200 dialog at scale 1 the contents run from 1 to 298 and from 1 to
// 198: (5, 100) hits Left, (5, 5) hits TopLeft and (295, 195) hits BottomRight. Without
// DialogResizable nothing is hit.
bool FileOptionsDialog::hitResizeZone(const QPoint& p)
{
    const QRect c = contentsRect();
    zone = NoZone;
    if ((flags & DialogResizable) && c.contains(p)) {
        const int L = c.left(), Tp = c.top(), R = c.right(), Bm = c.bottom(), W = c.width(), H = c.height();
        const int b = scaledRound(8);
        const int x = p.x(), y = p.y();
        struct Band {
            bool hit;
            Zone zone;
            Qt::CursorShape cursor;
        };
        const Band bands[] = {
            {x <= L + 9 && y >= Tp + b && y <= Bm - b, Left, Qt::SizeHorCursor},
            {x >= L + b && x <= R - b && y <= Tp + 9, Top, Qt::SizeVerCursor},
            {x >= W - 10 && y >= Tp + b && y <= Bm - b, Right, Qt::SizeHorCursor},
            {x >= L + b && x <= R - b && y >= H - 10, Bottom, Qt::SizeVerCursor},
            {x <= 2 * L + b - 1 && y <= 2 * Tp + b - 1, TopLeft, Qt::SizeFDiagCursor},
            {x >= W - b && y <= 2 * Tp + b - 1, TopRight, Qt::SizeBDiagCursor},
            {x <= 2 * L + b - 1 && y >= H - b, BottomLeft, Qt::SizeBDiagCursor},
            {x >= W - b && y >= H - b, BottomRight, Qt::SizeFDiagCursor},
        };
        // The areas overlap near the corners and the first match wins: (9, 9) fits Left, Top and
        // TopLeft, and becomes Left.
        for (const Band& band : bands) {
            if (band.hit) {
                zone = band.zone;
                setCursor(band.cursor);
                return true;
            }
        }
    }
    setCursor(Qt::ArrowCursor);
    return false;
}

namespace {

struct Span {
    int start;
    int length;
    int correction;  // how far the pointer must move back to stay on the edge
};

// One axis of a resize step: dragging the near edge (left or top) moves the start and keeps
// the far edge; dragging the far edge keeps the start. The length stays within its limits.
Span resizeSpan(int start, int length, int delta, int minimum, int maximum, bool nearEdge, bool farEdge)
{
    if (nearEdge) {
        // Take start 100, length 300, delta 50 and minimum 280: the target 250 becomes 280, the
        // start 120 and the correction -30, as the edge could follow only 20 of the 50.
        const int target = length - delta;
        const int clamped = std::min(std::max(target, minimum), maximum);
        return {start + length - clamped, clamped, target - clamped};
    }
    if (farEdge) {
        // The correction has the opposite sign here: with delta -50 and the same limits the target
        // is 250, the length 280 and the correction 30.
        const int target = length + delta;
        const int clamped = std::min(std::max(target, minimum), maximum);
        return {start, clamped, clamped - target};
    }
    return {start, length, 0};
}

} // namespace

void FileOptionsDialog::resizeStep(QPoint global)
{
    const QPoint delta = global - lastPointer;
    const Span x = resizeSpan(pos().x(), width(), delta.x(), minimumWidth(), maximumWidth(),
                              zone == Left || zone == TopLeft || zone == BottomLeft,
                              zone == Right || zone == TopRight || zone == BottomRight);
    const Span y = resizeSpan(pos().y(), height(), delta.y(), minimumHeight(), maximumHeight(),
                              zone == Top || zone == TopLeft || zone == TopRight,
                              zone == Bottom || zone == BottomLeft || zone == BottomRight);
    if (x.correction != 0 || y.correction != 0) {
        global += QPoint(x.correction, y.correction);
        // Puts the pointer back on the edge that reached its limit. lastPointer takes the
        // corrected position too, so that the next delta starts from there.
        QCursor::setPos(global);
    }
    setGeometry(x.start, y.start, x.length, y.length);
    lastPointer = global;
}

bool FileOptionsDialog::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        // During a drag the zone must not change, even if the pointer leaves the edge for a
        // moment.
        if (resizing)
            return true;
        return hitResizeZone(static_cast<QHoverEvent*>(event)->posF().toPoint());
    default:
        return QDialog::event(event);
    }
}

void FileOptionsDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (hitResizeZone(event->localPos().toPoint())) {
        resizing = true;
        // Kept in screen coordinates, because the dialog's own origin shifts when the left or top
        // edge is dragged.
        lastPointer = event->screenPos().toPoint();
    } else if (!resizing && (flags & DialogMovable)) {
        // mouseMoveEvent keeps this point under the pointer: pressed at (40, 10) and now at (55,
        // 12), the dialog moves by (15, 2).
        pressPosition = event->localPos().toPoint();
        setCursor(Qt::ArrowCursor);
    }
}

void FileOptionsDialog::mouseMoveEvent(QMouseEvent* event)
{
    if ((flags & DialogResizable) && resizing)
        resizeStep(event->screenPos().toPoint());
    else if (flags & DialogMovable)
        move(pos() + event->localPos().toPoint() - pressPosition);
}

void FileOptionsDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    resizing = false;
    setCursor(Qt::ArrowCursor);
}

void FileOptionsDialog::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    const double s = Style::styleScale();
    const int titleHeight = int(27 * s);

    QColor titleColour = Style::extendedColor(Style::WindowBase, palette().color(QPalette::Window));
    QColor bodyColour = titleColour;
    if (Style::isShadowStyle()) {
        if (const auto* skin = qobject_cast<const Style::VemraStyle*>(style())) {
            titleColour = Style::extendedPaletteColor(*skin->extendedPalette(), Style::TabBackgroundColor, titleColour);
            bodyColour = Style::extendedPaletteColor(*skin->extendedPalette(), Style::TabRealBackgroundColor, bodyColour);
        }
    }
    const QColor border = Style::extendedColor(Style::FloatingDockFrameColor, palette().color(QPalette::Mid));

    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, h);
    // Two stops 0.002 apart give a sharp edge between title and body. With h 270 and a title
    // height of 27 they lie at 0.099 and 0.101; the clamp keeps them in the range 0 to 1 that
    // QGradient accepts.
    const double split = h > 0 ? double(titleHeight) / h : 0;
    gradient.setColorAt(0, titleColour);
    gradient.setColorAt(std::clamp(split - 0.001, 0.0, 1.0), titleColour);
    gradient.setColorAt(std::clamp(split + 0.001, 0.0, 1.0), bodyColour);
    gradient.setColorAt(1, bodyColour);
    // Without a compositor the corners outside a rounded frame would show black.
    const double radius = translucent ? double(scaledRound(8)) : 0.0;
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
    if (!translucent)
        painter.fillRect(rect(), gradient);
    painter.fillPath(frame, gradient);
    painter.setPen(QPen(border, 1));
    painter.drawPath(frame);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    // Without an icon this rectangle still sets the left indent of the title: at scale 1 the text
    // starts at 11, and with the icon at 32.
    QRect iconRect(0, 0, int(8 * s), 0);
    if (flags & DialogIcon) {
        const int side = int(21 * s);
        iconRect = QRect(int(8 * s), (titleHeight - side) / 2, side, side);
        icon.paint(&painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    if (flags & DialogTitle) {
        QFont font = QApplication::font();
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Style::extendedColor(Style::WindowTitle, palette().color(QPalette::WindowText)));
        const QFontMetrics metrics(font);
        const QString title =
            metrics.elidedText(windowTitle(), Qt::ElideRight, w - 2 * iconRect.width() - int(8 * s));
        const int baseline = (titleHeight - metrics.height()) / 2 + metrics.ascent() + 1;
        painter.drawText(QPoint(iconRect.right() + int(4 * s), baseline), title);
    }
    if (flags & (DialogIcon | DialogTitle | DialogClose | DialogMaximize)) {
        painter.setPen(Style::extendedColor(Style::TabBorder, palette().color(QPalette::Mid)));
        painter.drawLine(0, titleHeight - 1, w - 1, titleHeight - 1);
    }
}

void FileOptionsDialog::placeShadow(const QPoint& position, const QSize& size)
{
    ShadowDialogWidget* behind = shadow();
    if (!behind)
        return;
    const QMargins m = behind->contentsMargins();
    // A QRect built from two points includes both, hence the -1. With margins of 4 and 10, a 300
    // by 200 dialog at (100, 100) gets a shadow from (96, 96) to (409, 309).
    behind->setGeometry(QRect(QPoint(position.x() - m.left(), position.y() - m.top()),
                              QPoint(position.x() + size.width() - 1 + m.right(),
                                     position.y() + size.height() - 1 + m.bottom())));
}

void FileOptionsDialog::moveEvent(QMoveEvent* event)
{
    placeShadow(event->pos(), size());
    QDialog::moveEvent(event);
}

void FileOptionsDialog::resizeEvent(QResizeEvent* event)
{
    placeShadow(pos(), event->size());
    QDialog::resizeEvent(event);
    const int w = width();
    const int side = scaledInt(16);
    const int top = scaledInt(6);
    auto place = [&](QToolButton* button, int k) {
        if (button)
            button->setGeometry(w - scaledInt(k), top, side, side);
    };
    // Slots are 24 units apart, counted from the right edge. With all three buttons, w 300 and
    // scale 1 they start at 276, 252 and 228.
    place(closeButton, 24);
    place(maximizeButton, closeButton ? 48 : 24);
    place(menuButton, closeButton && maximizeButton ? 72 : closeButton ? 48 : 24);
}

void FileOptionsDialog::showEvent(QShowEvent* event)
{
    if (ShadowDialogWidget* behind = shadow(); behind && translucent) {
        behind->show();
        // Runs once control is back in the event loop, so the shadow is aligned again after the
        // geometry changes made while showing.
        QTimer::singleShot(0, this, [this] { placeShadow(pos(), size()); });
    }
    placeOnShow();
    QDialog::showEvent(event);
}

void FileOptionsDialog::hideEvent(QHideEvent* event)
{
    // The shadow is a separate window and the dialog's parent, so hiding the dialog does not hide
    // it.
    if (ShadowDialogWidget* behind = shadow())
        behind->hide();
    QDialog::hideEvent(event);
}

// Runs at each show and so replaces a position set before. A 300 by 200 dialog over a 1000 by 800
// window at (100, 50) moves to (450, 350).
void FileOptionsDialog::placeOnShow()
{
    QWidget* candidate = largestVisibleTopLevel(this);
    if (candidate && candidate->objectName() != QLatin1String("JustShadow")) {
        const QPoint topLeft = candidate->mapToGlobal(QPoint(0, 0));
        move(topLeft + QPoint(roundHalfAwayToInt((candidate->width() - width()) / 2.0),
                              roundHalfAwayToInt((candidate->height() - height()) / 2.0)));
        return;
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    move(available.topLeft() + QPoint((available.width() - width()) / 2, (available.height() - height()) / 2));
}

} // namespace Vemra::GUI
