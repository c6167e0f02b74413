#pragma once
// An integer spin box that reports values the way the program's parameter rows want them:
// while the user types or auto-repeats with keyboard focus, valueChanged waits until the value
// has rested for about 256 ms, and finalizedValue follows once editing ends. Changes without
// focus are reported at once; setValue reports nothing. GUI thread only.

#include <QPointer>
#include <QSpinBox>
#include <QWidget>

class VemraSpinBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix)
    Q_PROPERTY(QString cleanText READ cleanText)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(int displayIntegerBase READ displayIntegerBase WRITE setDisplayIntegerBase)
    Q_PROPERTY(QAbstractSpinBox::ButtonSymbols buttonSymbols READ buttonSymbols WRITE setButtonSymbols)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

public:
    explicit VemraSpinBox(QWidget* parent = nullptr);
    ~VemraSpinBox() override;

    // The inner spin box; null once its destruction has begun.
    QSpinBox* spinBox() const { return qobject_cast<QSpinBox*>(inner.data()); }

    QString suffix() const;
    void setSuffix(const QString& text);
    QString prefix() const;
    void setPrefix(const QString& text);
    QString cleanText() const;
    int minimum() const;
    void setMinimum(int value);
    int maximum() const;
    void setMaximum(int value);
    int singleStep() const;
    void setSingleStep(int value);
    int value() const;
    int displayIntegerBase() const;
    void setDisplayIntegerBase(int base);
    QAbstractSpinBox::ButtonSymbols buttonSymbols() const;
    void setButtonSymbols(QAbstractSpinBox::ButtonSymbols symbols);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment flag);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Shows the value without announcing it; the inner box stays silent exactly when this
    // widget's signals are blocked.
    void setValue(int value);

signals:
    void valueChanged(int value);
    void finalizedValue(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInnerValueChanged(int value);
    void OnEditingFinished();
    void StopTimer();
    void EmitValue(int value);

    // Held as an object: the box's last events reach the filter while it is being destroyed,
    // when it is no longer a spin box.
    QPointer<QObject> inner;
    bool delayed = true;
    bool focused = false;
    int timerId = 0;
    int ticks = 0;
    int lastEmitted = kNoValue;
    int lastFinalized = kNoValue;

    static constexpr int kNoValue = -777777;
};
