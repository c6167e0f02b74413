/*
 * Draws a table of style elements against control states straight through the application's style,
 * with no visible widgets, and notes where the style leaves the painter or the option changed.
 * elements() is the single table: its order gives the rows and its makers fill the type-specific
 * fields, while stateFlags() and the loop in drawStateMatrix() supply the common ones.
 * MatrixLayout holds the geometry, so a cell can be found by row and state. A QApplication with
 * the wanted style must be in place first, since the style, its palette and the font come from
 * there.
 */
#include "StateMatrix.h"

#include "style/ComplexControlOptions.h"
#include "style/StyledTabOption.h"
#include "style/classic/VemraStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QStyleOptionMenuItem>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionToolBar>
#include <QStyleOptionToolBox>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

enum class Kind { Primitive, Control, Complex };

// An option held by its own type: QStyleOption has no virtual destructor, so the holder keeps
// the deleter of the type it was made as.
using OptionHolder = std::shared_ptr<QStyleOption>;

// Fills the type-specific fields of an option for a state; the common fields are set after.
using OptionMaker = std::function<OptionHolder(CellState)>;

// One row of the page. The number alone does not identify an element: PE_Frame, CE_PushButton and
// CC_SpinBox are all 0 in their own enums, so kind has to be read with it.
struct Element {
    // Also the row's label, the text of leak reports and, by the ending "(custom)", the mark of an
    // element that only the program's own skins are asked for.
    const char* name;
    Kind kind;
    unsigned element;
    OptionMaker make;
    QStyle::State extraState = QStyle::State_None;
};

// For elements that need no more than the common fields. The option is created as T, so T's
// destructor runs although the holder only knows QStyleOption.
template <typename T>
OptionHolder plain(CellState)
{
    return std::make_shared<T>();
}

OptionHolder frameOption(CellState)
{
    // A shared_ptr made from this unique_ptr takes over its deleter, which knows the full type;
    // the makers below rely on the same conversion.
    auto frame = std::make_unique<QStyleOptionFrame>();
    // Left alone, the width would be 0 and the shape none, and a frame would have nothing to show.
    frame->lineWidth = 1;
    frame->frameShape = QFrame::Box;
    return frame;
}

OptionHolder buttonOption(const char* text)
{
    auto button = std::make_unique<QStyleOptionButton>();
    button->text = QString::fromLatin1(text);
    return button;
}

OptionHolder sliderOption(CellState)
{
    auto bar = std::make_unique<QStyleOptionSlider>();
    bar->orientation = Qt::Horizontal;
    bar->maximum = 100;
    bar->pageStep = 20;
    bar->sliderPosition = 40;
    return bar;
}

OptionHolder progressOption(CellState)
{
    auto bar = std::make_unique<QStyleOptionProgressBar>();
    bar->orientation = Qt::Horizontal;
    bar->maximum = 100;
    bar->progress = 50;
    bar->text = QStringLiteral("50%");
    bar->textVisible = true;
    return bar;
}

OptionHolder menuItemOption(CellState state)
{
    auto item = std::make_unique<QStyleOptionMenuItem>();
    item->menuItemType = QStyleOptionMenuItem::Normal;
    item->checkType = QStyleOptionMenuItem::NonExclusive;
    // The option has a checked field of its own, beside the State_On that stateFlags() gives.
    item->checked = state == CellState::Checked;
    // The tab character separates the label from the shortcut, which menus show in a column of its
    // own; tabWidth is the room for it.
    item->text = QStringLiteral("Open\tCtrl+O");
    item->maxIconWidth = 16;
    item->tabWidth = 30;
    return item;
}

OptionHolder tabOption(CellState)
{
    auto tab = std::make_unique<QStyleOptionTab>();
    tab->shape = QTabBar::TriangularNorth;
    tab->text = QStringLiteral("Tab");
    tab->position = QStyleOptionTab::Beginning;
    return tab;
}

// Hovered and pressed complex controls have the given part under the mouse.
template <typename T>
std::unique_ptr<T> complexOption(CellState state, QStyle::SubControl active)
{
    auto option = std::make_unique<T>();
    option->subControls = QStyle::SC_All;
    if (state == CellState::Hovered || state == CellState::Pressed)
        option->activeSubControls = active;
    return option;
}

OptionHolder spinBoxOption(CellState state)
{
    auto spin = complexOption<QStyleOptionSpinBox>(state, QStyle::SC_SpinBoxUp);
    spin->frame = true;
    // A fresh option allows neither step, which would make both arrows unavailable.
    spin->stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin;
}

OptionHolder comboBoxOption(CellState state)
{
    auto combo = complexOption<QStyleOptionComboBox>(state, QStyle::SC_ComboBoxArrow);
    combo->currentText = QStringLiteral("Combo");
    combo->frame = true;
    return combo;
}

OptionHolder scrollBarOption(CellState state)
{
    auto bar = complexOption<QStyleOptionSlider>(state, QStyle::SC_ScrollBarSlider);
    bar->orientation = Qt::Horizontal;
    bar->maximum = 100;
    bar->pageStep = 20;
    bar->sliderPosition = 40;
    return bar;
}

OptionHolder tickedSliderOption(CellState state)
{
    auto slider = complexOption<QStyleOptionSlider>(state, QStyle::SC_SliderHandle);
    slider->orientation = Qt::Horizontal;
    slider->maximum = 10;
    slider->sliderPosition = 4;
    // With a range of 0 to 10 the ticks fall at 0, 2, 4, 6, 8 and 10, so the handle at 4 stands on
    // one.
    slider->tickInterval = 2;
    slider->tickPosition = QSlider::TicksAbove;
    return slider;
}

OptionHolder toolButtonOption(CellState state)
{
    auto button = complexOption<QStyleOptionToolButton>(state, QStyle::SC_ToolButtonMenu);
    button->text = QStringLiteral("Tool");
    button->toolButtonStyle = Qt::ToolButtonTextOnly;
    button->features = QStyleOptionToolButton::MenuButtonPopup;
    return button;
}

OptionHolder groupBoxOption(CellState state)
{
    auto box = complexOption<QStyleOptionGroupBox>(state, QStyle::SC_None);
    box->text = QStringLiteral("Group");
    box->textAlignment = Qt::AlignLeft;
    box->lineWidth = 1;
    // Replaces the SC_All from complexOption() with the parts to paint. Naming the check box is
    // what makes this a checkable group for the style.
    box->subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox;
    return box;
}

OptionHolder newsButtonOption(CellState state)
{
    auto news = complexOption<Vemra::Style::NewsButtonOption>(state, QStyle::SC_None);
    news->icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    news->on = state == CellState::Checked;
    news->down = state == CellState::Pressed;
    return news;
}

OptionHolder colorSliderOption(CellState state)
{
    auto slider = complexOption<Vemra::Style::ColorSliderOption>(state, QStyle::SC_None);
    QLinearGradient gradient(0, 0, 100, 0);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    slider->brush = QBrush(gradient);
    slider->margin = 6;
    slider->handlePosition = 30;
    return slider;
}

const std::vector<Element>& elements()
{
    using S = QStyle;
    // Built on the first call and kept for the whole run. The position of an entry is its row,
    // both on the page and in elementNames(), so inserting one moves all rows below it. The last
    // field can be left out and is then State_None.
    static const std::vector<Element> table = {
        {"PE_Frame", Kind::Primitive, S::PE_Frame, frameOption},
        {"PE_FrameGroupBox", Kind::Primitive, S::PE_FrameGroupBox, frameOption},
        {"PE_FrameLineEdit", Kind::Primitive, S::PE_FrameLineEdit, frameOption},
        {"PE_FrameMenu", Kind::Primitive, S::PE_FrameMenu, frameOption},
        {"PE_FrameStatusBarItem", Kind::Primitive, S::PE_FrameStatusBarItem, plain<QStyleOption>},
        {"PE_FrameDockWidget", Kind::Primitive, S::PE_FrameDockWidget, plain<QStyleOption>},
        {"PE_FrameTabWidget", Kind::Primitive, S::PE_FrameTabWidget,
         [](CellState) {
             auto frame = std::make_unique<QStyleOptionTabWidgetFrame>();
             frame->shape = QTabBar::TriangularNorth;
             frame->lineWidth = 1;
             return OptionHolder(std::move(frame));
         }},
        {"PE_FrameWindow", Kind::Primitive, S::PE_FrameWindow, plain<QStyleOption>},
        {"PE_PanelButtonCommand", Kind::Primitive, S::PE_PanelButtonCommand, plain<QStyleOptionButton>},
        {"PE_PanelButtonTool", Kind::Primitive, S::PE_PanelButtonTool, plain<QStyleOptionToolButton>},
        {"PE_PanelLineEdit", Kind::Primitive, S::PE_PanelLineEdit, frameOption},
        {"PE_IndicatorArrowDown", Kind::Primitive, S::PE_IndicatorArrowDown, plain<QStyleOption>},
        {"PE_IndicatorArrowRight", Kind::Primitive, S::PE_IndicatorArrowRight, plain<QStyleOption>},
        {"PE_IndicatorBranch", Kind::Primitive, S::PE_IndicatorBranch, plain<QStyleOption>,
         S::State_Children | S::State_Item | S::State_Sibling},
        {"PE_IndicatorCheckBox", Kind::Primitive, S::PE_IndicatorCheckBox, plain<QStyleOptionButton>},
        {"PE_IndicatorRadioButton", Kind::Primitive, S::PE_IndicatorRadioButton, plain<QStyleOptionButton>},
        {"PE_IndicatorMenuCheckMark", Kind::Primitive, S::PE_IndicatorMenuCheckMark, menuItemOption},
        {"PE_IndicatorToolBarHandle", Kind::Primitive, S::PE_IndicatorToolBarHandle, plain<QStyleOption>},
        {"PE_IndicatorToolBarSeparator", Kind::Primitive, S::PE_IndicatorToolBarSeparator, plain<QStyleOption>},
        {"PE_PanelItemViewRow", Kind::Primitive, S::PE_PanelItemViewRow,
         [](CellState) {
             auto item = std::make_unique<QStyleOptionViewItem>();
             item->features = QStyleOptionViewItem::Alternate;
             return OptionHolder(std::move(item));
         }},
        {"PE_PanelStatusBar", Kind::Primitive, S::PE_PanelStatusBar, plain<QStyleOption>},
        {"news item (custom)", Kind::Primitive, S::PE_CustomBase + 2, frameOption},
        {"CE_PushButton", Kind::Control, S::CE_PushButton, [](CellState) { return buttonOption("Button"); }},
        {"CE_PushButton flat", Kind::Control, S::CE_PushButton,
         [](CellState) {
             auto button = buttonOption("Flat");
             // The cast holds because buttonOption() always creates a QStyleOptionButton.
             static_cast<QStyleOptionButton*>(button.get())->features = QStyleOptionButton::Flat;
             return button;
         }},
        {"CE_CheckBox", Kind::Control, S::CE_CheckBox, [](CellState) { return buttonOption("Check"); }},
        {"CE_RadioButton", Kind::Control, S::CE_RadioButton, [](CellState) { return buttonOption("Radio"); }},
        {"CE_TabBarTab", Kind::Control, S::CE_TabBarTab, tabOption},
        {"CE_ProgressBarGroove", Kind::Control, S::CE_ProgressBarGroove, progressOption},
        {"CE_ProgressBar", Kind::Control, S::CE_ProgressBar, progressOption},
        {"CE_ProgressBarLabel", Kind::Control, S::CE_ProgressBarLabel, progressOption},
        {"CE_MenuItem", Kind::Control, S::CE_MenuItem, menuItemOption},
        {"CE_MenuBarItem", Kind::Control, S::CE_MenuBarItem,
         [](CellState) {
             auto item = std::make_unique<QStyleOptionMenuItem>();
             item->text = QStringLiteral("File");
             return OptionHolder(std::move(item));
         }},
        {"CE_ScrollBarSubLine", Kind::Control, S::CE_ScrollBarSubLine, sliderOption},
        {"CE_ScrollBarAddPage", Kind::Control, S::CE_ScrollBarAddPage, sliderOption},
        {"CE_ScrollBarSlider", Kind::Control, S::CE_ScrollBarSlider, sliderOption},
        {"CE_Splitter", Kind::Control, S::CE_Splitter, plain<QStyleOption>},
        {"CE_SizeGrip", Kind::Control, S::CE_SizeGrip, plain<QStyleOption>},
        {"CE_ToolBar", Kind::Control, S::CE_ToolBar,
         [](CellState) {
             auto bar = std::make_unique<QStyleOptionToolBar>();
             bar->lineWidth = 1;
             return OptionHolder(std::move(bar));
         }},
        {"CE_ToolBoxTabShape", Kind::Control, S::CE_ToolBoxTabShape, plain<QStyleOptionToolBox>},
        {"CE_HeaderSection", Kind::Control, S::CE_HeaderSection,
         [](CellState) {
             auto header = std::make_unique<QStyleOptionHeader>();
             header->text = QStringLiteral("Header");
             return OptionHolder(std::move(header));
         }},
        {"CE_ComboBoxLabel", Kind::Control, S::CE_ComboBoxLabel,
         [](CellState) {
             auto combo = std::make_unique<QStyleOptionComboBox>();
             combo->currentText = QStringLiteral("Combo");
             return OptionHolder(std::move(combo));
         }},
        {"CE_ShapedFrame", Kind::Control, S::CE_ShapedFrame, frameOption},
        {"pop-up panel (custom)", Kind::Control, Vemra::Style::CE_PopupPanel, frameOption},
        {"styled tab (custom)", Kind::Control, Vemra::Style::CE_StyledTab,
         [](CellState state) {
             auto tab = std::make_unique<Vemra::Style::StyledTabOption>();
             tab->text = QStringLiteral("Tab");
             tab->checked = state == CellState::Checked;
             // Dashed has no column of its own, so the hovered one shows it. These fields are set
             // apart from the state flags, and the fake-disabled column keeps enabled true.
             tab->dashed = state == CellState::Hovered;
             tab->enabled = state != CellState::Disabled;
             return OptionHolder(std::move(tab));
         }},
        {"CC_SpinBox", Kind::Complex, S::CC_SpinBox, spinBoxOption},
        {"CC_ComboBox", Kind::Complex, S::CC_ComboBox, comboBoxOption},
        {"CC_ScrollBar", Kind::Complex, S::CC_ScrollBar, scrollBarOption},
        {"CC_Slider", Kind::Complex, S::CC_Slider, tickedSliderOption},
        {"CC_ToolButton", Kind::Complex, S::CC_ToolButton, toolButtonOption},
        {"CC_GroupBox", Kind::Complex, S::CC_GroupBox, groupBoxOption},
        {"news button (custom)", Kind::Complex, Vemra::Style::CC_NewsButton, newsButtonOption},
        {"colour slider (custom)", Kind::Complex, Vemra::Style::CC_ColorSlider, colorSliderOption},
    };
    return table;
}

QStyle::State stateFlags(CellState state, unsigned element)
{
    const bool menu = element == QStyle::CE_MenuItem || element == QStyle::CE_MenuBarItem;
    switch (state) {
    case CellState::Normal:
        return QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State_Active;
    case CellState::Hovered:
        return QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State_Active | QStyle::State_MouseOver |
               (menu ? QStyle::State_Selected : QStyle::State_None);
    case CellState::Pressed:
        return QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State_Active | QStyle::State_MouseOver |
               QStyle::State_Sunken;
    case CellState::Checked:
        // Both flags, since buttons read On for a check while tabs and view items read Selected.
        return QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State_Active | QStyle::State_On |
               QStyle::State_Selected;
    case CellState::Focused:
        return QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State_Active | QStyle::State_HasFocus;
    case CellState::Disabled:
    case CellState::FakeDisabled:
        // The two disabled columns share their flags. Apart from the styled tab's enabled field,
        // only the widget passed along, with its FakeDisabled container, tells them apart.
        return QStyle::State_Horizontal | QStyle::State_Off;
    }
    return QStyle::State_None;
}

} // namespace

QString stateName(CellState state)
{
    // Indexed by the numeric value of CellState, with no range check: the names must stay in the
    // order of the enumerators, and a new state needs its name here.
    static const char* const names[] = {"normal", "hovered", "pressed", "checked", "disabled", "focused",
                                        "fake-disabled"};
    return QString::fromLatin1(names[static_cast<int>(state)]);
}

QStringList elementNames()
{
    QStringList names;
    for (const Element& element : elements())
        names.append(QString::fromLatin1(element.name));
    return names;
}

MatrixLayout::MatrixLayout(double factor) : scale(factor) {}

QSize MatrixLayout::pageSize(int rows) const
{
    // A label column of 200, then 110 for each state; a header of 30, then 30 for each row. Seven
    // states and 10 rows would give 970 x 330 at scale 1.
    return QSize(qRound((200 + stateCount * 110) * scale), qRound((30 + rows * 30) * scale));
}

// Row -1 is the header line, as 30 - 30 puts its top at 0. Row 2 in column 1 at scale 1.5 starts
// at 465, 135 and measures 165 x 45.
QRect MatrixLayout::cellRect(int row, CellState state) const
{
    const int column = static_cast<int>(state);
    // Each position is rounded once from the unscaled sum, so rounding does not add up down the
    // page. At 1.25, row 0 starts at 38 with a height of 38 and row 1 at 75, one pixel over; the
    // margin keeps the drawings apart.
    return QRect(qRound((200 + column * 110) * scale), qRound((30 + row * 30) * scale), qRound(110 * scale),
                 qRound(30 * scale));
}

int MatrixLayout::margin() const
{
    return qRound(3 * scale);
}

MatrixPage drawStateMatrix(double scale)
{
    QStyle* style = QApplication::style();
    const MatrixLayout layout(scale);
    const auto& table = elements();
    MatrixPage page;
    page.image = QImage(layout.pageSize(static_cast<int>(table.size())), QImage::Format_RGB32);
    // The style's own palette, not the application's, so the page shows the colours of the skin
    // itself.
    const QPalette palette = style->standardPalette();
    // A new QImage holds undefined pixels, so it is filled before anything is painted.
    page.image.fill(palette.color(QPalette::Window));
    QPainter painter(&page.image);
    painter.setPen(palette.color(QPalette::WindowText));
    QFont font = QApplication::font();
    painter.setFont(font);

    for (int column = 0; column < stateCount; ++column) {
        const QRect header = layout.cellRect(-1, static_cast<CellState>(column));
        painter.drawText(header, Qt::AlignCenter, stateName(static_cast<CellState>(column)));
    }

    // A fake-disabled control sits in a disabled container that carries FakeDisabled.
    QWidget fakeContainer;
    fakeContainer.setProperty("FakeDisabled", true);
    fakeContainer.setEnabled(false);
    // A child made in a disabled parent is disabled too. Declared after its parent, it is
    // destroyed first, so the parent never tries to delete an object on the stack.
    QWidget fakeDisabled(&fakeContainer);
    QWidget disabled;
    disabled.setEnabled(false);
    // None of these widgets is shown; they lend the options their size and enabled state, and give
    // the style a widget to look up properties on.
    QWidget enabled;

    // An unlikely colour and width, so a pen that the style leaves behind stands out in the
    // comparison below.
    const QPen probePen(QColor(1, 2, 3), 2);
    // Elements outline with the painter's brush, which is none for Qt's widgets.
    const QBrush probeBrush(Qt::NoBrush);
    // The old skin draws sliders only and hands everything else to Qt's base style, whose
    // painter habits are not the skin's; the program's own elements are asked of its skins only.
    const bool programSkin = qobject_cast<const Vemra::Style::VemraStyle*>(style) != nullptr;
    for (int row = 0; row < static_cast<int>(table.size()); ++row) {
        const Element& element = table[static_cast<size_t>(row)];
        const bool custom = QByteArray(element.name).endsWith("(custom)");
        // The row stays empty instead of closing up, so cellRect() finds an element in the same
        // row under every style.
        if (custom && !programSkin)
            continue;
        // Here checked means that leaks are reported for this element; outside the program's skins
        // that is the slider alone.
        const bool checked = programSkin || (element.kind == Kind::Complex && element.element == QStyle::CC_Slider);
        const QRect label(0, layout.cellRect(row, CellState::Normal).top(), qRound(195 * scale),
                          layout.cellRect(row, CellState::Normal).height());
        painter.drawText(label.adjusted(layout.margin(), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromLatin1(element.name));
        for (int column = 0; column < stateCount; ++column) {
            const auto state = static_cast<CellState>(column);
            const QRect cell = layout.cellRect(row, state);
            QWidget* widget = state == CellState::FakeDisabled ? &fakeDisabled
                              : state == CellState::Disabled  ? &disabled
                                                              : &enabled;
            // A margin on every side: at scale 1 the 110 x 30 cell leaves 104 x 24.
            const QSize size = cell.size() - QSize(2 * layout.margin(), 2 * layout.margin());
            widget->resize(size);
            OptionHolder option = element.make(state);
            // Has to come first: it fills rect, palette and state from the widget, and the lines
            // below replace those, keeping its font metrics, direction and style object.
            option->initFrom(widget);
            option->rect = QRect(QPoint(0, 0), size);
            option->palette = palette;
            // Assigning the palette dropped the colour group that initFrom() had set, so the
            // disabled group is chosen again.
            if (state == CellState::Disabled || state == CellState::FakeDisabled)
                option->palette.setCurrentColorGroup(QPalette::Disabled);
            option->state = stateFlags(state, element.element) | element.extraState;

            // The style gets the option as const, yet could change it through a cast; these copies
            // show whether it did.
            const QStyle::State before = option->state;
            const QPalette::ColorGroup groupBefore = option->palette.currentColorGroup();
            painter.save();
            painter.translate(cell.topLeft() + QPoint(layout.margin(), layout.margin()));
            const QRegion clip(option->rect);
            // Set after the translation, so it is in the same logical coordinates that
            // clipRegion() reports back. It also keeps an element from painting over its
            // neighbours.
            painter.setClipRegion(clip);
            painter.setPen(probePen);
            painter.setBrush(probeBrush);
            // The number is cast to the enum of its kind. The downcast of the option in the last
            // branch requires every Complex row to have a maker whose option derives from
            // QStyleOptionComplex.
            if (element.kind == Kind::Primitive)
                style->drawPrimitive(static_cast<QStyle::PrimitiveElement>(element.element), option.get(), &painter,
                                     widget);
            else if (element.kind == Kind::Control)
                style->drawControl(static_cast<QStyle::ControlElement>(element.element), option.get(), &painter,
                                   widget);
            else
                style->drawComplexControl(static_cast<QStyle::ComplexControl>(element.element),
                                          static_cast<const QStyleOptionComplex*>(option.get()), &painter, widget);
            // Compared before restore(), which would put the old values back and hide a leak. Pen,
            // brush and clip are looked at, no other painter state.
            const bool painterChanged =
                painter.pen() != probePen || painter.brush() != probeBrush || painter.clipRegion() != clip;
            if (checked && painterChanged)
                page.painterLeaks.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(element.name), stateName(state)));
            // A separate entry, so one cell can add two: "CC_Slider hovered" and "CC_Slider
            // hovered changed its option".
            if (checked && (option->state != before || option->palette.currentColorGroup() != groupBefore))
                page.painterLeaks.append(
                    QStringLiteral("%1 %2 changed its option").arg(QString::fromLatin1(element.name), stateName(state)));
            painter.restore();
        }
    }
    return page;
}

} // namespace Gallery
