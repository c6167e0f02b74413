/*
 * Keeps a layout's items in an ordered list that it owns, and invalidates the layout on each
 * change so that sizes and positions are worked out again.
 */
#include "gui/docks/ItemListLayout.h"

#include <algorithm>

namespace Vemra::GUI {

ItemListLayout::~ItemListLayout()
{
    for (QLayoutItem* item : items)
        delete item;
}

void ItemListLayout::insertItem(int index, QLayoutItem* item)
{
    if (QWidget* widget = item->widget())
        addChildWidget(widget);
    items.insert(items.begin() + std::clamp(index, 0, count()), item);
    invalidate();
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    // No reparenting is needed here, because QLayout::addWidget does that before it calls addItem.
    items.push_back(item);
    invalidate();
}

QLayoutItem* ItemListLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items[index] : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership passes to the caller, so the destructor no longer deletes this item.
    QLayoutItem* item = items[index];
    items.erase(items.begin() + index);
    invalidate();
    return item;
}

} // namespace Vemra::GUI
