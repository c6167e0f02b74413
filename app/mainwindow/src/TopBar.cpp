/*
 * Puts the panel into the bar along the top; a locked bar cannot be collapsed, so it opens
 * whatever expanded says.
 */
#include "mainwindow/TopBar.h"

#include "gui/panels/RollupBar.h"

void setUpTopBar(Vemra::GUI::RollupBar* bar, QWidget* panel, QAbstractButton* expandButton, QAbstractButton* collapseButton,
                 bool locked, bool expanded)
{
    bar->setArea(Vemra::GUI::RollupBar::TopSide);
    bar->setExternalButtons(expandButton, collapseButton);
    bar->setWidget(panel);
    bar->setCollapsible(!locked);
    bar->setExpanded(locked || expanded);
}
