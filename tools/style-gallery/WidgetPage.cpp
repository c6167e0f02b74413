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

namespace Gallery {

namespace {

// One column of controls; the disabled column shows the same controls disabled.
QWidget* controlColumn(bool enabled)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(new QLabel(enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    layout->addWidget(new QPushButton(QStringLiteral("Push button")));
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
    layout->addWidget(new QLineEdit(QStringLiteral("Line edit")));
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
    group->setCheckable(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("Inside")));
    layout->addWidget(group);
    column->setEnabled(enabled);
    return column;
}

QWidget* viewColumn()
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
    tree->expandAll();
    tree->setFixedSize(260, 110);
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
    busy->setRange(0, 0);
    layout->addWidget(busy);
    return column;
}

} // namespace

QImage grabWidgetPage()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Style gallery"));
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(controlColumn(true));
    layout->addWidget(controlColumn(false));
    layout->addWidget(viewColumn());
    // Margins, spacings and fixed sizes follow the UI scale like the program's own windows.
    applyStyleScale(&window, true);
    window.show();
    QApplication::processEvents();
    window.adjustSize();
    QApplication::processEvents();
    return window.grab().toImage();
}

} // namespace Gallery
