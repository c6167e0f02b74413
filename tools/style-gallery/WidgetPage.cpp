/*
 * Builds a window of live Qt controls in three columns (enabled, disabled and views), shows it
 * under the installed style and turns it into an image with four sample points. While the columns
 * are built they note the widgets to sample in a Samples struct handed down by the caller. One
 * public function drops those notes and returns the shown window; the other keeps them to turn
 * widget positions into page points. Geometry is read only after the scale is applied, the window
 * shown and pending events handled, because earlier sizes are not final.
 */
#include "WidgetPage.h"

#include "style/UiScale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace Gallery {

namespace {

// The widgets whose colours the page points at.
struct Samples {
    // None of these pointers owns its widget: the page's window deletes them, so they are good
    // only while that window lives.
    QPushButton* button = nullptr;
    QLineEdit* edit = nullptr;
    QTreeWidget* tree = nullptr;
};

// One column of controls; the disabled column shows the same controls disabled.
QWidget* controlColumn(bool enabled, Samples* samples)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(new QLabel(enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    auto* button = new QPushButton(QStringLiteral("Push button"));
    layout->addWidget(button);
    auto* flat = new QPushButton(QStringLiteral("Flat button"));
    flat->setFlat(true);
    layout->addWidget(flat);
    auto* check = new QCheckBox(QStringLiteral("Check box"));
    check->setChecked(true);
    layout->addWidget(check);
    auto* partial = new QCheckBox(QStringLiteral("Partly checked"));
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    layout->addWidget(partial);
    auto* radio = new QRadioButton(QStringLiteral("Radio button"));
    radio->setChecked(true);
    layout->addWidget(radio);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Combo box"), QStringLiteral("Second")});
    layout->addWidget(combo);
    auto* spin = new QSpinBox;
    spin->setValue(42);
    layout->addWidget(spin);
    auto* edit = new QLineEdit(QStringLiteral("Line edit"));
    layout->addWidget(edit);
    // Both control columns get the same struct. The disabled one is built second and would
    // overwrite these pointers, and its line edit could not take the focus.
    if (enabled) {
        samples->button = button;
        samples->edit = edit;
    }
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(30);
    layout->addWidget(slider);
    auto* scroll = new QScrollBar(Qt::Horizontal);
    scroll->setRange(0, 100);
    scroll->setPageStep(20);
    scroll->setValue(40);
    layout->addWidget(scroll);
    auto* progress = new QProgressBar;
    progress->setValue(50);
    layout->addWidget(progress);
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Tool"));
    layout->addWidget(tool);
    auto* group = new QGroupBox(QStringLiteral("Group box"));
    // A group box made checkable starts checked, so the label inside stays enabled in the enabled
    // column.
    group->setCheckable(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("Inside")));
    layout->addWidget(group);
    // Qt passes a parent's disabled state down to its children, so this one call covers all the
    // controls above.
    column->setEnabled(enabled);
    return column;
}

QWidget* viewColumn(Samples* samples)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* tabs = new QTabWidget;
    tabs->setTabShape(QTabWidget::Triangular);
    tabs->addTab(new QLabel(QStringLiteral("First page")), QStringLiteral("First"));
    tabs->addTab(new QLabel(QStringLiteral("Second page")), QStringLiteral("Second"));
    layout->addWidget(tabs);
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    auto* parent = new QTreeWidgetItem(tree, {QStringLiteral("Folder"), QString()});
    new QTreeWidgetItem(parent, {QStringLiteral("Picture"), QStringLiteral("12 MB")});
    // Expands the items that exist now, so it has to follow their creation.
    tree->expandAll();
    // The sample of the base colour is taken near the viewport's bottom right corner. More rows,
    // or a smaller height, could put an item under that point.
    tree->setFixedSize(260, 110);
    samples->tree = tree;
    layout->addWidget(tree);
    auto* table = new QTableWidget(3, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Width"), QStringLiteral("Height")});
    table->setFixedSize(260, 130);
    layout->addWidget(table);
    auto* splitter = new QSplitter;
    splitter->addWidget(new QLabel(QStringLiteral("Left")));
    splitter->addWidget(new QLabel(QStringLiteral("Right")));
    layout->addWidget(splitter);
    auto* busy = new QProgressBar;
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage.
    busy->setRange(0, 0);
    layout->addWidget(busy);
    return column;
}

std::unique_ptr<QWidget> showWidgetPage(Samples* samples)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Style gallery"));
    auto* layout = new QHBoxLayout(window.get());
    layout->addWidget(controlColumn(true, samples));
    layout->addWidget(controlColumn(false, samples));
    layout->addWidget(viewColumn(samples));
    // Margins, spacings and fixed sizes follow the UI scale like the program's own windows.
    Vemra::Style::applyStyleScale(window.get(), true);
    window->show();
    // Without a window manager nothing activates the window; the line edit needs it for focus.
    QApplication::setActiveWindow(window.get());
    samples->edit->setFocus();
    QApplication::processEvents();
    // The first round of events settles showing and layout, so the size hints used here are
    // current; the second settles the resize before a caller reads positions.
    window->adjustSize();
    QApplication::processEvents();
    return window;
}

} // namespace

std::unique_ptr<QWidget> showWidgetPage()
{
    Samples samples;
    return showWidgetPage(&samples);
}

WidgetPage grabWidgetPage()
{
    Samples samples;
    // Has to outlive the mapping below, which follows the sample pointers into this window.
    const std::unique_ptr<QWidget> window = showWidgetPage(&samples);
    WidgetPage page;
    page.image = window->grab().toImage();
    const auto on = [&window](const QWidget* widget, QPoint point) { return widget->mapTo(window.get(), point); };
    page.window = QPoint(1, 1);
    const QWidget* viewport = samples.tree->viewport();
    // Four pixels in from the corner: a 200 x 80 viewport ends at (199, 79), so the point is (195,
    // 75).
    page.base = on(viewport, viewport->rect().bottomRight() - QPoint(4, 4));
    // Grows with the scale to stay past the button's edge and left of its centred text: 4 pixels
    // at scale 1, 6 at 1.5, 8 at 2.
    const int inset = static_cast<int>(4 * Vemra::Style::styleScale());
    page.button = on(samples.button, QPoint(inset, samples.button->height() / 2));
    // Row 0 is the frame itself, and the middle of the width keeps clear of the corners.
    page.focus = on(samples.edit, QPoint(samples.edit->width() / 2, 0));
    return page;
}

} // namespace Gallery
