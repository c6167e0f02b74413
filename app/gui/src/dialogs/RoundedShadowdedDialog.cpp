/*
 * Gives a dialog an outer layout with room for a title bar and an inner widget that carries the
 * caller's layout.
 */
#include "gui/dialogs/RoundedShadowdedDialog.h"

#include <QVBoxLayout>

namespace Vemra::GUI {

RoundedShadowdedDialog::RoundedShadowdedDialog(QWidget* parent)
    : FileOptionsDialog(parent, StandardDialogFlags), layout(new QVBoxLayout(this)), content(new QWidget(this))
{
    layout->setContentsMargins(0, 0, 0, 0);
    reserveTitleBar(layout, DialogTitleSpace);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(content);
    if (parent) {
        const QRect outer = parent->frameGeometry();
        const QRect own = frameGeometry();
        // A parent spanning x 100 to 499 and a dialog spanning 0 to 199 give 299 - 99 = 200, so
        // the dialog covers 200 to 399.
        move((outer.left() + outer.right()) / 2 - (own.right() - own.left()) / 2,
             (outer.top() + outer.bottom()) / 2 - (own.bottom() - own.top()) / 2);
    }
}

void RoundedShadowdedDialog::setLayout(QLayout* contentLayout)
{
    content->setLayout(contentLayout);
}

} // namespace Vemra::GUI
