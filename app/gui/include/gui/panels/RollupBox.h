#pragma once
// A box with an 18-pixel header (check box, caption, menu button, expand button) above one
// content widget; expanding and collapsing animates the box's height. The content widget is
// whichever widget was last added as a child of the box. GUI thread only.

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace Vemra::GUI {

class RollupHeaderWidget : public QWidget {
    Q_OBJECT
public:
    explicit RollupHeaderWidget(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void applyHeaderPalette();
};

// Drives the fixed height of the RollupBox it belongs to while it runs.
class cAnimationHelper : public QVariantAnimation {
public:
    using QVariantAnimation::QVariantAnimation;

protected:
    void updateCurrentValue(const QVariant& value) override;
};

class RollupBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit RollupBox(QWidget* parent = nullptr);

    bool isExpanded() const { return expanded; }
    QString text() const;
    void setText(const QString& text);

    QWidget* contentWidget() const { return content; }
    // The area the content fills; its contents margins frame the content.
    QWidget* contentFrame() const { return contentArea; }
    RollupHeaderWidget* header() const { return headerWidget; }
    QToolButton* expandButton() const { return expander; }
    QToolButton* menuButton() const { return menu; }
    QCheckBox* checkBox() const { return check; }
    const cAnimationHelper* animation() const { return heightAnimation; }

    // Sets the box's fixed height, also on its native window when it has one.
    void applyFixedHeight(int height);

signals:
    void CheckClicked(bool flag);
    void expandChanged(bool val, bool animate);
    void expandClicked(bool val);

public slots:
    void setChecked(bool checked);
    void doExpand(bool val, bool animate = true);
    void doRollup(bool val, bool animate = true) { doExpand(!val, animate); }

private slots:
    void OnExpandToggled(bool val);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    int expandedHeight() const;
    int collapsedHeight() const;
    void placeContent();

    cAnimationHelper* heightAnimation = nullptr;
    QLabel* caption = nullptr;
    QToolButton* expander = nullptr;
    QToolButton* menu = nullptr;
    RollupHeaderWidget* headerWidget = nullptr;
    QWidget* contentArea = nullptr;
    QPointer<QWidget> content;
    QCheckBox* check = nullptr;
    bool expanded = false;
    bool updating = true;
};

} // namespace Vemra::GUI
