/*
 * Pairs a captioned spin box with a slider for one integer parameter, which may also be mapped to
 * a double range. User changes from either widget meet in sliderValueChanged, which copies the
 * number to the box, announces sliderChanged and can restart a timer. The timer, the end of box
 * editing or the slider's calculateNowSignal then leads to ParamBoxEndEditing, which rounds to the
 * step and commits through valueChanged. The shared lastCommitted filters out repeated commits.
 */
#include "gui/controls/VemraParam.h"

#include "gui/controls/SkinnedSlider.h"
#include "kernel/Rounding.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Editing is over when the value has not changed for this long.
constexpr int kEndOfEditingMs = 250;
// Below this the timer would commit in the middle of a drag.
constexpr int kShortestEndOfEditingMs = 90;

} // namespace

VemraParam::VemraParam(QWidget* parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VemraParamClass"));
    resize(248, 50);
    auto* rows = new QVBoxLayout(this);
    rows->setObjectName(QStringLiteral("vemraParamLayout"));
    rows->setSpacing(4);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("hboxLayout"));
    top->setSpacing(0);
    label = new QLabel(QStringLiteral("TextLabel"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // Only takes up the room between caption and spin box.
    auto* suffix = new QLabel(this);
    suffix->setObjectName(QStringLiteral("labelSuffix"));
    suffix->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* boxLine = new QHBoxLayout;
    boxLine->setObjectName(QStringLiteral("horizontalLayout"));
    boxLine->setSpacing(0);
    const QMargins margins = boxLine->contentsMargins();
    boxLine->setContentsMargins(4, margins.top(), margins.right(), margins.bottom());
    box = new QSpinBox(this);
    box->setObjectName(QStringLiteral("ParamBox"));
    box->setMinimumWidth(style()->pixelMetric(QStyle::PM_CustomBase) + 24);
    label->setBuddy(box);
    boxLine->addWidget(box);
    top->addWidget(label);
    top->addWidget(suffix);
    top->addLayout(boxLine);
    rows->addLayout(top);
    bar = new VemraSlider(this);
    bar->setObjectName(QStringLiteral("ParamSlider"));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setOrientation(Qt::Horizontal);
    rows->addWidget(bar);

    step = bar->singleStep();
    lastCommitted = bar->value();
    endOfEditing.setSingleShot(true);
    endOfEditing.setInterval(kEndOfEditingMs);
    connect(box, qOverload<int>(&QSpinBox::valueChanged), bar, &Vemra::GUI::SkinnedSlider::setValue);
    connect(box, &QSpinBox::editingFinished, this, &VemraParam::ParamBoxEndEditing);
    connect(bar, &VemraSlider::calculateNowSignal, this, &VemraParam::ParamBoxEndEditing);
    connect(bar, &QSlider::valueChanged, this, &VemraParam::sliderValueChanged);
    connect(&endOfEditing, &QTimer::timeout, this, &VemraParam::ParamBoxEndEditing);
}

void VemraParam::setRange(int minimum, int maximum)
{
    // Read before the new limits apply, since they may clamp the slider's value.
    const int kept = bar->value();
    {
        const QSignalBlocker quietBox(box);
        box->setRange(minimum, maximum);
    }
    {
        const QSignalBlocker quietBar(bar);
        bar->setRange(minimum, maximum);
    }
    setValue(std::clamp(kept, minimum, maximum));
    // One below the minimum matches no value in range, so the next end of editing commits even an
    // unchanged number. It must follow setValue, which may overwrite lastCommitted.
    lastCommitted = bar->minimum() - 1;
}

void VemraParam::setRange(int minimum, int maximum, double doubleMinimum, double doubleMaximum)
{
    setRange(minimum, maximum);
    // Two zeros mean that no double range is given; one set earlier stays.
    if (doubleMinimum == 0 && doubleMaximum == 0)
        return;
    {
        const QSignalBlocker quietBar(bar);
        bar->setDoubleRange(doubleMinimum, doubleMaximum);
    }
    lastCommitted = minimum - 1;
}

// Setting from code tells listeners of sliderChanged but does not commit through valueChanged.
// Both widgets are written with signals blocked, and lastCommitted takes the value so that a later
// end of editing without a change does nothing.
void VemraParam::setValue(int v)
{
    v = std::clamp(v, box->minimum(), box->maximum());
    if (v == bar->value())
        return;
    {
        const QSignalBlocker quietBox(box);
        box->setValue(v);
    }
    {
        const QSignalBlocker quietBar(bar);
        bar->setValue(v);
    }
    lastCommitted = v;
    if (!signalsBlocked())
        emit sliderChanged(v);
}

void VemraParam::setValue(double v) { setValue(bar->toInt(v)); }

int VemraParam::value() const { return bar->value(); }

double VemraParam::doubleValue() const { return bar->hasDoubleRange() ? bar->toDouble(bar->value()) : 0; }

void VemraParam::setSteps(int n)
{
    step = n;
    const QSignalBlocker quietBox(box);
    const QSignalBlocker quietBar(bar);
    box->setSingleStep(n);
    bar->setSingleStep(n);
}

void VemraParam::setCaption(const QString& text) { label->setText(cutCaption(text)); }

QString VemraParam::cutCaption(const QString& text)
{
    // The rightmost of the three marks wins, and -1 means that none was found. "Radius (px)" is
    // cut at index 7 and keeps its trailing space.
    const int cut = std::max({text.lastIndexOf(QChar(u',')), text.lastIndexOf(QChar(u'(')),
                              text.lastIndexOf(QChar(u'\u3001'))});
    return cut < 0 ? text : text.left(cut);
}

void VemraParam::ParamBoxEndEditing()
{
    int v = box->value();
    if (v == lastCommitted)
        return;
    // Multiples count from 0, not from the minimum: with step 5, 13 gives 2.6, then 3, then 15. A
    // step of 0 or less turns rounding off.
    if (step > 0)
        v = Vemra::roundHalfUp(float(v) / float(step)) * step;
    lastCommitted = v;
    {
        const QSignalBlocker quietBar(bar);
        bar->setValue(v);
    }
    {
        const QSignalBlocker quietBox(box);
        box->setValue(v);
    }
    calculateNowSignal();
}

void VemraParam::calculateNowSignal()
{
    // Cancels the commit that an earlier slider change may have scheduled.
    endOfEditing.stop();
    if (!isEnabled() || signalsBlocked())
        return;
    // Both forms are read before the first emit, so a handler that changes the value cannot make
    // the three signals disagree.
    const double d = bar->hasDoubleRange() ? bar->toDouble(bar->value()) : 0;
    const int i = bar->value();
    emit valueChanged(d);
    emit valueChanged(i);
    emit valueChanged(QString::number(i));
}

void VemraParam::sliderValueChanged(int v)
{
    {
        const QSignalBlocker quietBox(box);
        box->setValue(v);
    }
    if (!isEnabled() || signalsBlocked())
        return;
    // After moving the slider with the mouse the user can type a number at once.
    if (isVisible() && !box->hasFocus() && bar->rect().contains(bar->mapFromGlobal(QCursor::pos())))
        QTimer::singleShot(0, this, &VemraParam::setSpinBoxFocus);
    // Each change starts the wait again: with 250 ms, changes at 0, 100 and 200 ms commit at 450
    // ms.
    if (sender() == bar && endOfEditing.interval() >= kShortestEndOfEditingMs)
        endOfEditing.start();
    emit sliderChanged(v);
}

void VemraParam::setSpinBoxFocus()
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}
