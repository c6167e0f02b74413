#include "mainwindow/HintPanel.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <memory>

HintPanel::HintPanel(QWidget* parent) : QTextEdit(parent) {}

void HintPanel::setHints(const QStringList& list)
{
    if (list == hints)
        return;
    hints = list;
    measure();
}

QSize HintPanel::sizeHint() const
{
    return {QTextEdit::sizeHint().width(), tallest};
}

void HintPanel::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        measure();
}

void HintPanel::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
}

void HintPanel::measure()
{
    // Laid out as the panel lays out its own text: a copy of its document, with its font,
    // margin and options, wrapped at the viewport's width without a scroll bar.
    const QMargins margins = viewportMargins();
    const int frame = 2 * frameWidth();
    const int textWidth = std::max(1, width() - frame - margins.left() - margins.right());
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    int height = 0;
    for (const QString& hint : hints) {
        copy->setHtml(hint);
        copy->setTextWidth(textWidth);
        height = std::max(height, qCeil(copy->size().height()));
    }
    height += frame + margins.top() + margins.bottom();
    if (height == tallest)
        return;
    tallest = height;
    updateGeometry();
}
