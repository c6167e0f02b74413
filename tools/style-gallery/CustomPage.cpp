/*
 * Lays out sample widgets in one window, lets the application's style paint them and grabs the
 * window as an image, along with three points inside painted elements. Elements without a Qt
 * widget are drawn by ElementView, whose callback fills a style option at each paint and passes
 * the view along, so dynamic properties set on the view are within the style's reach. The order in
 * grabCustomPage() matters: scaling, showing and resizing come before the grab, and the points are
 * measured last, when the layout has settled. A QApplication must exist.
 */
#include "CustomPage.h"

#include "style/ComplexControlOptions.h"
#include "style/StyledTabOption.h"
#include "style/UiScale.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionFrame>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QToolButton>

#include <functional>

namespace Gallery {

namespace {

// A widget that paints one of the program's elements over itself, as the program's own
// widgets ask the skin for them.
class ElementView : public QWidget {
public:
    using Draw = std::function<void(QPainter*, const ElementView*)>;
    // The draw inside the parentheses is the parameter, which hides the member of the same name.
    // The callback runs at each paint, after the function that made it has returned, so it must
    // capture by value.
    ElementView(QSize size, Draw draw) : draw(std::move(draw)) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        draw(&painter, this);
    }

private:
    Draw draw;
};

// The bar is only a child of parent, in no layout, so grabCustomPage() gives it its size later;
// parent owns it.
QTabBar* tabBar(QWidget* parent, const QStringList& titles, int current)
{
    auto* bar = new QTabBar(parent);
    for (const QString& title : titles)
        bar->addTab(title);
    bar->setCurrentIndex(current);
    return bar;
}

// Two tab push buttons that join: the first lies before the second.
QWidget* joinedTabButtons(bool firstChecked)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const bool first : {true, false}) {
        auto* view = new ElementView(QSize(90, 26), [first, firstChecked](QPainter* p, const ElementView* w) {
            Vemra::Style::StyledTabOption tab;
            tab.rect = w->rect();
            tab.font = w->font();
            // Exactly one of the two is checked and the other dashed: with firstChecked false, the
            // first compares true == false and is dashed, the second false == false and is
            // checked.
            tab.checked = first == firstChecked;
            tab.dashed = !tab.checked;
            tab.text = first ? QStringLiteral("Before") : QStringLiteral("After");
            w->style()->drawControl(Vemra::Style::CE_StyledTab, &tab, p, w);
        });
        // The property is the reverse of the button's text: the one titled Before has its
        // neighbour after it and carries After.
        view->setProperty(first ? "After" : "Before", true);
        layout->addWidget(view);
    }
    return row;
}

ElementView* popup(const char* kind)
{
    auto* view = new ElementView(QSize(120, 50), [](QPainter* p, const ElementView* w) {
        QStyleOption option;
        option.initFrom(w);
        w->style()->drawControl(Vemra::Style::CE_PopupPanel, &option, p, w);
    });
    if (*kind)
        view->setProperty(kind, true);
    return view;
}

ElementView* colourSlider()
{
    return new ElementView(QSize(200, 26), [](QPainter* p, const ElementView* w) {
        Vemra::Style::ColorSliderOption slider;
        slider.initFrom(w);
        QLinearGradient gradient(0, 0, w->width(), 0);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(0.5, Qt::yellow);
        gradient.setColorAt(1, Qt::blue);
        slider.brush = QBrush(gradient);
        // Margin and position are worked out at paint time from the current scale and width;
        // grabCustomPage() repeats both formulas to find the pointer, so they must change
        // together.
        slider.margin = static_cast<int>(6 * Vemra::Style::styleScale());
        slider.handlePosition = w->width() / 3;
        w->style()->drawComplexControl(Vemra::Style::CC_ColorSlider, &slider, p, w);
    });
}

// A text-only tool button of the "None" shape under the mouse, which glows.
ElementView* glowingButton()
{
    auto* view = new ElementView(QSize(110, 30), [](QPainter* p, const ElementView* w) {
        QStyleOptionToolButton button;
        button.initFrom(w);
        // No mouse is over the view while the window is grabbed, so the state is set by hand.
        button.state |= QStyle::State_MouseOver;
        button.toolButtonStyle = Qt::ToolButtonTextOnly;
        button.text = QStringLiteral("Enlarge");
        button.subControls = QStyle::SC_ToolButton;
        w->style()->drawComplexControl(QStyle::CC_ToolButton, &button, p, w);
    });
    view->setProperty("vemraShape", QStringLiteral("None"));
    view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return view;
}

QToolButton* shapedToolButton(const char* shape, bool checked)
{
    auto* button = new QToolButton;
    button->setText(QString::fromLatin1(shape));
    // Has to come before setChecked(), which does nothing on a button that is not checkable.
    button->setCheckable(true);
    button->setChecked(checked);
    button->setProperty("vemraShape", QString::fromLatin1(shape));
    return button;
}

ElementView* newsItem()
{
    return new ElementView(QSize(160, 40), [](QPainter* p, const ElementView* w) {
        QStyleOptionFrame frame;
        frame.initFrom(w);
        w->style()->drawPrimitive(static_cast<QStyle::PrimitiveElement>(QStyle::PE_CustomBase + 2), &frame, p, w);
    });
}

} // namespace

// Every widget ends up below the local window, which deletes it on return, so the pointers kept
// here must not leave the function; the result holds only an image and plain points.
CustomPage grabCustomPage()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Program elements"));
    auto* grid = new QGridLayout(&window);
    int row = 0;
    // The label is placed first because row moves on in the second call. The grid belongs to
    // window, so adding a widget also gives it its parent.
    const auto add = [&](const char* label, QWidget* widget) {
        grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
        grid->addWidget(widget, row++, 1, Qt::AlignLeft);
    };

    auto* tabs = new QWidget;
    tabs->setFixedSize(360, 30);
    QTabBar* bar = tabBar(tabs, {QStringLiteral("Size"), QStringLiteral("Model"), QStringLiteral("Output")}, 1);
    add("Tabs", tabs);
    auto* roundTabs = new QWidget;
    roundTabs->setFixedSize(360, 30);
    roundTabs->setProperty("AllTabs", true);
    tabBar(roundTabs, {QStringLiteral("Before"), QStringLiteral("After")}, 1);
    add("Tabs, AllTabs", roundTabs);
    auto* singleTab = new QWidget;
    singleTab->setFixedSize(360, 30);
    tabBar(singleTab, {QStringLiteral("Only tab")}, 0);
    add("One tab", singleTab);
    add("Tab buttons", joinedTabButtons(true));
    add("", joinedTabButtons(false));
    ElementView* textPopup = popup("TXTpopup");
    add("Pop-up", popup(""));
    add("Text pop-up", textPopup);
    add("News pop-up", popup("NewsWidgetsContainer"));
    ElementView* slider = colourSlider();
    add("Colour slider", slider);
    add("Glowing button", glowingButton());
    auto* toolButtons = new QWidget;
    auto* toolLayout = new QHBoxLayout(toolButtons);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->addWidget(shapedToolButton("ToolButton", false));
    toolLayout->addWidget(shapedToolButton("ToolButton", true));
    toolLayout->addWidget(shapedToolButton("ToolType", true));
    add("Tool buttons", toolButtons);
    auto* spin = new QSpinBox;
    spin->setProperty("SpinBoxDownArrow", true);
    // The range goes first: a spin box starts with a maximum of 99, which would cut 200 down to
    // 99.
    spin->setRange(0, 1000);
    spin->setValue(200);
    add("Spin box", spin);
    add("News item", newsItem());
    auto* status = new QStatusBar;
    status->showMessage(QStringLiteral("Ready"));
    status->setFixedWidth(360);
    add("Status bar", status);

    Vemra::Style::applyStyleScale(&window, true);
    window.show();
    QApplication::processEvents();
    // The bars lie outside any layout: they take their size once polished in the skin.
    for (QTabBar* each : window.findChildren<QTabBar*>())
        each->resize(each->sizeHint());
    window.adjustSize();
    QApplication::processEvents();

    CustomPage page;
    page.image = window.grab().toImage();
    const double s = Vemra::Style::styleScale();
    const QRect selected = bar->tabRect(bar->currentIndex());
    // Near the tab's left edge at half height. The offset is cut to a whole number: 3 pixels at
    // scale 1, and 4 at scale 1.5, where the product is 4.5.
    page.selectedTab = bar->mapTo(&window, QPoint(selected.left() + static_cast<int>(3 * s), selected.center().y()));
    page.textPopup = textPopup->mapTo(&window, QPoint(static_cast<int>(10 * s), textPopup->height() / 2));
    // The pointer's tip hangs at twice the margin, below the track.
    const int m = static_cast<int>(6 * s);
    // At scale 1 with a width of 200, x = 66 + 6 = 72 and y = 12 + 3 = 15.
    page.pointer = slider->mapTo(&window, QPoint(slider->width() / 3 + m, 2 * m + static_cast<int>(3 * s)));
    return page;
}

} // namespace Gallery
