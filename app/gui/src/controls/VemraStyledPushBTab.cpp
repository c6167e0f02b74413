/*
 * A flat, checkable push button that behaves like a tab: it is auto-exclusive, so checking one
 * unchecks its siblings, and it is drawn through the style's CE_StyledTab while skins are active.
 * Without skins the normal button painting is used.
 */
#include "gui/controls/VemraStyledPushBTab.h"

#include "style/StyleCatalogue.h"
#include "style/StyledTabOption.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

VemraStyledPushBTab::VemraStyledPushBTab(QWidget* parent) : QPushButton(parent)
{
    setAutoFillBackground(true);
    setPalette(QApplication::palette());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(20);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setAutoExclusive(true);
    setFlat(true);
}

bool VemraStyledPushBTab::event(QEvent* event)
{
    // An explicitly set palette does not follow the application's, so a style change has to copy
    // it again.
    if (event->type() == QEvent::StyleChange)
        setPalette(QApplication::palette());
    return QPushButton::event(event);
}

void VemraStyledPushBTab::paintEvent(QPaintEvent* event)
{
    if (!Vemra::Style::skinsActive()) {
        QPushButton::paintEvent(event);
        return;
    }
    Vemra::Style::StyledTabOption option;
    option.initFrom(this);
    option.checked = isChecked();
    option.enabled = isEnabled();
    option.text = text();
    QPainter painter(this);
    style()->drawControl(Vemra::Style::CE_StyledTab, &option, &painter, this);
}
