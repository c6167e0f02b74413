// The shadow skins' polish, metrics, sizes and group-box geometry. Their drawing follows the
// Modern skins'; what differs between Dark, Light and Mid is the artwork and the palette.

#include "style/shadow/ShadowStyle.h"

#include "common/StyleOptionChecks.h"
#include "style/SkinMetrics.h"
#include "style/StyleResources.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontDatabase>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>

namespace Vemra::Style {

namespace {

// The spin boxes' font family; the file is bundled so the family resolves on any system.
const QString spinBoxFamily = QStringLiteral("Roboto Medium");

void registerSpinBoxFont()
{
    // The initialiser of a function-local static runs once, on the first call, so polishing many
    // spin boxes loads the font once. A failed load is not tried again.
    static const bool registered = [] {
        // Has to come first, since the font is read from a resource path.
        registerStyleResources();
        return QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Medium.ttf")) >= 0;
    }();
    (void)registered;
}

// Popup-like widgets take their Window colour from Base so they read as one surface.
void windowFromBase(QWidget* w)
{
    // The Base colour is read once, from the palette's current group, and written to all three
    // groups, so the surface looks the same active, inactive and disabled. Other roles keep their
    // colours.
    QPalette pal = w->palette();
    const QBrush base(pal.color(QPalette::Base));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setBrush(group, QPalette::Window, base);
    w->setPalette(pal);
    w->update();
}

} // namespace

// The name is more than a label: the drawing code compares the installed style's object name with
// these exact spellings to choose the shadow strength and the arrow's lightening, and builds
// picture paths from it.
ModernDarkShadow::ModernDarkShadow() { setSkinName("ModernDarkShadow"); }
ModernLightShadow::ModernLightShadow() { setSkinName("ModernLightShadow"); }
ModernMidShadow::ModernMidShadow() { setSkinName("ModernMidShadow"); }

void ModernDarkShadow::polish(QApplication* app)
{
    ModernStyle::polish(app);
    // The same folder the combo box takes its arrow from when it is drawn.
    cacheArrowPictures("topbar");
}

void ModernDarkShadow::polish(QWidget* w)
{
    if (qobject_cast<QTabWidget*>(w))
        windowFromBase(w);
    // Independent of the test above. A tab widget that also has ContextUI passes through twice
    // with the same result, because only Window is changed and Base is what is read.
    if (w->property("ContextUI").toBool())
        windowFromBase(w);
    // The property is read when the widget is polished, so FrameNEED must be set before then to
    // keep the frame.
    if (auto* edit = qobject_cast<QTextEdit*>(w); edit && !edit->property("FrameNEED").toBool())
        edit->setFrameShape(QFrame::NoFrame);
    if (qobject_cast<QAbstractSpinBox*>(w)) {
        registerSpinBoxFont();
        // Only the family is fixed. The two -1 values leave size and weight unset, so the widget
        // goes on taking those from the font it would inherit. The registration above has to come
        // first for the family to resolve.
        w->setFont(QFont(spinBoxFamily, -1, -1, false));
    }
    ModernStyle::polish(w);
}

void ModernDarkShadow::unpolish(QWidget* w)
{
    if (auto* edit = qobject_cast<QTextEdit*>(w))
        edit->setFrameShape(QFrame::Panel);
    // Polishing keeps no record of the earlier font, so the box gets the application's general
    // font.
    if (qobject_cast<QAbstractSpinBox*>(w))
        w->setFont(QApplication::font());
    ModernStyle::unpolish(w);
}

void ModernDarkShadow::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                    bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    if (text.isEmpty())
        return;
    // The qualified call goes straight to VemraStyle and passes over ModernStyle.
    VemraStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

int ModernDarkShadow::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_SliderThickness:
        return static_cast<int>(scaled(15));
    // These and the values below are returned as plain pixels; only the slider thickness above
    // goes through scaled().
    case PM_SplitterWidth:
    case PM_TabBarTabShiftVertical:
    case PM_ToolBarSeparatorExtent:
        return 0;
    case PM_MenuBarItemSpacing:
        return 8;
    case PM_TabBarTabShiftHorizontal:
        return 11;
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_CheckBoxLabelSpacing:
        return 7;
    default:
        break;
    }
    // Left unscaled because sizeFromContents puts the result through scaled(); scaling here too
    // would apply the factor twice.
    if (metric == PM_ParameterSpinBoxWidth)
        return 80;
    return ModernStyle::pixelMetric(metric, option, widget);
}

QSize ModernDarkShadow::sizeFromContents(ContentsType type, const QStyleOption* option,
                                         const QSize& contentsSize, const QWidget* widget) const
{
    // Truncates where the spin box width below rounds: 27.5 becomes 27.
    const auto sv = [this](double x) { return static_cast<int>(scaled(x)); };
    switch (type) {
    case CT_PushButton: {
        const bool noMargins = widget && widget->property("NoMargins").toBool();
        int width = contentsSize.width();
        const auto* button = qobject_cast<const QPushButton*>(widget);
        // The extra room is for text only; a button without text, or a call without a QPushButton,
        // goes without it.
        if (button && !button->text().isEmpty())
            width = sv(noMargins ? 2 : 10) + width;
        const int side = noMargins ? 1 : 12;
        // A side shaped PushLeft or PushRight gets a margin of 1 in place of 12. Where scaled()
        // returns its argument, a 60 wide text grows to 70 and with both margins to 94; with
        // NoMargins it comes to 64 and is raised to the minimum of 76.
        width += sv(hasShape(widget, "PushLeft") ? 1 : side) + sv(hasShape(widget, "PushRight") ? 1 : side);
        // Clearing the lowest bit makes the height even, so 27 becomes 26.
        QSize size{std::max(sv(76), width), sv(22) & ~1};
        // The contents rectangle the text is drawn in lies inside the frame: at some scales the
        // slim margins above are narrower than the frame, so the text gets what it lacks there.
        if (const auto* buttonOption = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // The option is const, so a copy carries the trial size to subElementRect, which tells
            // how much of it is left for the contents.
            QStyleOptionButton sized(*buttonOption);
            sized.rect = QRect(QPoint(), size);
            const int inner = subElementRect(SE_PushButtonContents, &sized, widget).width();
            // Only a shortfall is added: contents of 80 in an inner width of 77 widen the button
            // by 3, and a roomier button stays as it is.
            size.rwidth() += std::max(0, contentsSize.width() - inner);
        }
        return size;
    }
    case CT_SpinBox:
        // The contents size plays no part here. Setting the lowest bit makes the height odd, so 22
        // becomes 23.
        if (optionOf<QStyleOptionSpinBox>(option))
            return {qRound(scaled(pixelMetric(PM_ParameterSpinBoxWidth))), sv(22) | 1};
        return QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    case CT_TabBarTab: {
        const QSize size = VemraStyle::sizeFromContents(type, option, contentsSize, widget);
        // Only the width is capped; a long tab title does not change the height.
        return {std::min(size.width(), sv(200)), size.height()};
    }
    default:
        return ModernStyle::sizeFromContents(type, option, contentsSize, widget);
    }
}

QRect ModernDarkShadow::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                       SubControl subControl, const QWidget* widget) const
{
    if (control != CC_GroupBox)
        return ModernStyle::subControlRect(control, option, subControl, widget);
    const auto* group = optionOf<QStyleOptionGroupBox>(option);
    if (!group)
        return QCommonStyle::subControlRect(control, option, subControl, widget);
    switch (subControl) {
    case SC_GroupBoxCheckBox:
    case SC_GroupBoxLabel:
        return groupBoxTitleRect(group, subControl, widget);
    case SC_GroupBoxFrame:
    case SC_GroupBoxContents: {
        const int alignment = styleHint(SH_GroupBox_TextLabelVerticalAlignment, option, widget);
        int textHeight = 0;
        int textMiddle = 0;
        // With neither a title nor a check box both values stay 0, so the frame starts at the top
        // and no room is kept for a title.
        if (!group->text.isEmpty() || (group->subControls & SC_GroupBoxCheckBox)) {
            textHeight = group->fontMetrics.height();
            // With a font height of 16 the frame's top goes to 8 when the title is centred on the
            // line, to 16 when it stands above the line, and to 0 otherwise.
            textMiddle = alignment & Qt::AlignVCenter ? textHeight / 2 : alignment & Qt::AlignTop ? textHeight : 0;
        }
        QRect rect = group->rect;
        if (subControl == SC_GroupBoxFrame) {
            // Moves the top edge alone; the bottom stays, so the frame gets shorter.
            rect.setTop(textMiddle);
            return rect;
        }
        const bool noInset = (widget && widget->inherits("Q3GroupBox")) || (group->features & QStyleOptionFrame::Flat);
        const int frame = noInset ? 0 : pixelMetric(PM_DefaultFrameWidth, option, widget);
        // Both corners are inclusive. For a 200 x 80 box at 0,0 with a frame of 1 and a text
        // height of 16 they are 1,17 and 198,78, which is 198 x 62. The contents start below the
        // full title height, wherever the frame's line runs.
        return QRect(QPoint(rect.left() + frame, textHeight + frame),
                     QPoint(rect.right() - frame, rect.bottom() - frame));
    }
    default:
        return ModernStyle::subControlRect(control, option, subControl, widget);
    }
}

QRect ModernDarkShadow::groupBoxTitleRect(const QStyleOptionGroupBox* group, SubControl subControl,
                                          const QWidget* widget) const
{
    // Measured with the bold title font; without a widget, the option's font metrics stand in.
    QFont font = widget ? widget->font() : QFont();
    font.setWeight(QFont::Bold);
    const QFontMetrics metrics = widget ? QFontMetrics(font) : group->fontMetrics;
    const int height = metrics.height();
    // The mnemonic flag keeps the ampersand out of the width, and the added space leaves some room
    // after the title.
    const int textWidth = metrics.size(Qt::TextShowMnemonic, group->text + QLatin1Char(' ')).width();
    const int inset = static_cast<int>(scaled(7));
    const QRect band(group->rect.left() + inset, group->rect.top(), group->rect.width() - 2 * inset, height);
    const int indicatorWidth = pixelMetric(PM_IndicatorWidth, group, widget);
    // The distance from the indicator's start to the label: a 13 wide indicator and a spacing of 7
    // give 19.
    const int checkSpan = indicatorWidth + pixelMetric(PM_CheckBoxLabelSpacing, group, widget) - 1;
    const bool hasCheck = group->subControls & SC_GroupBoxCheckBox;
    // Check box and label are aligned as one block inside the band, then split below; alignedRect
    // mirrors left and right for right-to-left layouts.
    const QRect total = alignedRect(group->direction, Qt::Alignment(group->textAlignment),
                                    QSize(textWidth + (hasCheck ? checkSpan : 0), height), band);
    // Without a check box the whole block is the answer, whichever of the two parts was asked for.
    if (!hasCheck)
        return total;
    const bool rtl = group->direction == Qt::RightToLeft;
    if (subControl == SC_GroupBoxCheckBox) {
        const int indicatorHeight = pixelMetric(PM_IndicatorHeight, group, widget);
        const int left = rtl ? total.right() - indicatorWidth : total.left();
        // Centres the indicator on the title's line: heights of 16 and 13 put it 1 pixel down.
        return {left, total.top() + (height - indicatorHeight) / 2, indicatorWidth, indicatorHeight};
    }
    // The label keeps the full text width both ways. Left to right it sits 2 pixels closer to the
    // indicator: with a span of 19 and a block starting at 7, the label starts at 24.
    return rtl ? total.adjusted(0, 0, -checkSpan, 0) : total.adjusted(checkSpan - 2, 0, -2, 0);
}

} // namespace Vemra::Style
