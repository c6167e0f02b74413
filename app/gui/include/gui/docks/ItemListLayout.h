#pragma once
// A layout that keeps its items in one list, in order, and owns them; the classes above it
// place them.

#include <QLayout>

#include <vector>

namespace Vemra::GUI {

class ItemListLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~ItemListLayout() override;

    // Clamped into the list; a widget item's widget becomes a child of the layout's widget.
    void insertItem(int index, QLayoutItem* item);
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items.size()); }

protected:
    std::vector<QLayoutItem*> items;
};

} // namespace Vemra::GUI
