/*
 * Passes the split panel's calls straight on to an image window, keeping no split state of its
 * own, so the panel reads back whatever the view currently has.
 */
#pragma once
// The image window as the split panel drives it. GUI thread only.

#include "dataview/ImageWindow.h"
#include "gui/SplitPanel.h"

class ImageViewSplitControl final : public Vemra::GUI::SplitViewControl {
public:
    explicit ImageViewSplitControl(Vemra::DataView::ImageWindow* view) : view(view) {}

    QWidget* splitViewWidget() override { return view; }
    int splitMode() const override { return view->splitMode(); }
    int splitDirection() const override { return view->splitDirection(); }
    void setSplitMode(int mode, int direction) override { view->setSplitMode(mode, direction); }
    bool splitSwapped() const override { return view->splitSwapped(); }
    void setSplitSwapped(bool swapped) override { view->setSplitSwapped(swapped); }
    void setViewportBackground(const QColor& color) override { view->setViewportBackground(color); }
    QColor viewportBackground() const override;

private:
    // Not owned. The forwarding calls use it unchecked, so it must not be null and must outlive
    // this control.
    Vemra::DataView::ImageWindow* view;
};
