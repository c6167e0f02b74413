#pragma once
// The hint panel under the image window: as high as the tallest of the window's hints needs
// at the panel's width, so that every hint shows whole without scrolling and the image view
// keeps the rest. The height follows the width (a narrower window wraps the hints into more
// lines), the hints given (they change with the language) and the font (it changes with the
// interface scale). GUI thread only.

#include <QStringList>
#include <QTextEdit>

class HintPanel : public QTextEdit {
    Q_OBJECT
public:
    explicit HintPanel(QWidget* parent = nullptr);

    // The hints the panel may be asked to show, as HTML.
    void setHints(const QStringList& hints);

    // The height of the tallest hint at the present width.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the hints out at the present width and asks the layout again when the tallest
    // one's height changed.
    void measure();

    QStringList hints;
    int tallest = 0;
};
