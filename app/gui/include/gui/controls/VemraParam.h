#pragma once
// A parameter row: a caption and a spin box on one line, a slider under them, kept in step.
// Every change of the value while the user drags or types goes out at once as sliderChanged;
// once editing is over (editing finished, the slider released, or 250 ms without a change)
// the row snaps the value to its step and announces it as double, int and text
// (valueChanged). Values set by the program are not announced. GUI thread only.

#include <QFrame>
#include <QTimer>

class QLabel;
class QSpinBox;
class VemraSlider;

class VemraParam : public QFrame {
    Q_OBJECT
public:
    explicit VemraParam(QWidget* parent = nullptr);

    // Keeps the value (clamped into the new range); the next commit announces whatever it is.
    void setRange(int minimum, int maximum);
    // With a double range, the integer range maps linearly onto it; two zeros keep the one
    // set before.
    void setRange(int minimum, int maximum, double doubleMinimum, double doubleMaximum);
    int value() const;
    double doubleValue() const;
    void setCaption(const QString& text);
    // The text before the last ',', '(' or ideographic comma, whichever comes last.
    static QString cutCaption(const QString& text);

    QSpinBox* spinBox() const { return box; }
    VemraSlider* slider() const { return bar; }
    QLabel* caption() const { return label; }

public slots:
    void setIntValue(int v) { setValue(v); }
    void setDoubleValue(double v) { setValue(v); }
    void setSteps(int n);
    void setValue(int v);
    void setValue(double v);
    // The commit: snaps the spin box's value to the step and announces it when it is new.
    void ParamBoxEndEditing();

signals:
    void valueChanged(int value);
    void valueChanged(double value);
    void valueChanged(const QString& value);
    void sliderChanged(int value);

private slots:
    void sliderValueChanged(int v);
    void setSpinBoxFocus();
    void calculateNowSignal();

private:
    int step = 1;
    int lastCommitted = 0;
    QTimer endOfEditing;
    QLabel* label;
    QSpinBox* box;
    VemraSlider* bar;
};
