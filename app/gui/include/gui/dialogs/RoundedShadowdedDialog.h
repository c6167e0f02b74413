#pragma once
// An empty dialog in the program's frame whose layout goes into a content area below the
// title bar. GUI thread only.

#include "gui/dialogs/FileOptionsDialog.h"

class QVBoxLayout;

namespace Vemra::GUI {

class RoundedShadowdedDialog : public FileOptionsDialog {
    Q_OBJECT
public:
    // Centred on the parent's frame, as far as the sizes are known now; showing it may place
    // it again.
    explicit RoundedShadowdedDialog(QWidget* parent = nullptr);

    // Installs the layout on the content area, not on the dialog.
    void setLayout(QLayout* layout);
    QWidget* contentWidget() const { return content; }

private:
    QVBoxLayout* layout;
    QWidget* content;
};

} // namespace Vemra::GUI
