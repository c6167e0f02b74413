/*
 * Shows the progress held in a shared record by polling it every 50 ms while the widget is
 * visible. The constructor or setProgressData writes the bar's range into the record, and
 * showProgress combines that range with the record's fraction to set the bar. The show and hide
 * events start and stop the timer. Two buttons, shown according to the mode, report the user's
 * wish through signals and do not change the record.
 */
#include "gui/progress/EvalProgressBar.h"

#include "datastorage/ProgressData.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>

#include <cmath>

namespace Vemra::Document {

// The pointers do not own the widgets: Qt deletes them together with the owner.
struct EvalProgressBar::Form {
    QHBoxLayout* layout = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* commit = nullptr;
    QPushButton* cancel = nullptr;

    void setup(QWidget* owner)
    {
        if (owner->objectName().isEmpty())
            owner->setObjectName(QStringLiteral("EvalProgressBar"));
        owner->resize(395, 46);
        owner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        layout = new QHBoxLayout(owner);
        layout->setObjectName(QStringLiteral("horizontalLayout"));
        layout->setSpacing(2);
        layout->setContentsMargins(1, 1, 1, 1);
        bar = new QProgressBar(owner);
        bar->setObjectName(QStringLiteral("progressBar"));
        // With a minimum of 0, a fraction of 0.5 is shown as 500.
        bar->setMaximum(1000);
        bar->setTextVisible(false);
        layout->addWidget(bar);
        commit = new QPushButton(QStringLiteral("Commit"), owner);
        commit->setObjectName(QStringLiteral("buttonCommit"));
        layout->addWidget(commit);
        cancel = new QPushButton(QStringLiteral("Cancel"), owner);
        cancel->setObjectName(QStringLiteral("buttonCancel"));
        layout->addWidget(cancel);
    }
};

EvalProgressBar::EvalProgressBar(Vemra::DataStorage::ProgressData* record, QWidget* parent)
    : QWidget(parent), record_(record), form_(std::make_unique<Form>())
{
    form_->setup(this);
    form_->commit->hide();
    retranslateUi();
    // An explicit hide keeps the widget from appearing together with its parent; it has to be
    // shown on purpose.
    hide();
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    form_->bar->setValue(0);
    rangeMinimum_ = form_->bar->minimum();
    rangeMaximum_ = form_->bar->maximum();
    if (record_) {
        record_->displayMin = rangeMinimum_;
        record_->displaySpan = rangeMaximum_ - rangeMinimum_;
    }
    connect(form_->cancel, &QPushButton::clicked, this, &EvalProgressBar::Canceled);
    connect(form_->commit, &QPushButton::clicked, this, &EvalProgressBar::Commited);
}

// Defined here because unique_ptr needs the complete Form to delete it.
EvalProgressBar::~EvalProgressBar() = default;

QProgressBar* EvalProgressBar::progressBar() const
{
    return form_->bar;
}

// Null is ignored, so a record can be replaced but not removed.
void EvalProgressBar::setProgressData(Vemra::DataStorage::ProgressData* record)
{
    if (record == record_ || !record)
        return;
    record_ = record;
    record_->displayMin = rangeMinimum_;
    record_->displaySpan = rangeMaximum_ - rangeMinimum_;
    // Restores the range told to the record, in case it was altered through progressBar().
    form_->bar->setRange(rangeMinimum_, rangeMaximum_);
    form_->bar->setValue(0);
    // A bar that was shown without a record polls from now on, not only after its next show.
    if (isVisible() && timerId_ == -1)
        timerId_ = startTimer(50, Qt::CoarseTimer);
}

void EvalProgressBar::setMode(int32_t mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // A mode that is neither of the two hides both buttons.
    form_->cancel->setVisible(mode_ == CancelButton);
    form_->commit->setVisible(mode_ == StopButton);
    retranslateUi();
}

void EvalProgressBar::retranslateUi()
{
    QString cancelText = QStringLiteral("???");
    if (mode_ == CancelButton)
        cancelText = QCoreApplication::translate("EvalProgressBar", "Cancel", "progress bar button");
    else if (mode_ == StopButton)
        cancelText = QCoreApplication::translate("EvalProgressBar", "Stop", "progress bar button");
    form_->cancel->setText(cancelText);
    form_->commit->setText(QCoreApplication::translate("EvalProgressBar", "Stop", "progress bar button"));
}

void EvalProgressBar::buttonClick()
{
    if (mode_ == CancelButton)
        emit Canceled();
    else if (mode_ == StopButton)
        emit Commited();
}

void EvalProgressBar::showProgress()
{
    if (!record_)
        return;
    const double span = record_->displaySpan.load(std::memory_order_relaxed);
    const double fraction = record_->value.load(std::memory_order_relaxed);
    // Rounding turns 0.2567 of a span of 1000 into 257, where a plain cast would give 256.
    // QProgressBar ignores values outside its range, so a fraction of 1.2 leaves the bar where it
    // was.
    form_->bar->setValue(int(std::round(span * fraction)) + record_->displayMin.load(std::memory_order_relaxed));
}

void EvalProgressBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timerId_)
        showProgress();
    else
        QWidget::timerEvent(event);
}

void EvalProgressBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The test for -1 prevents a second timer when show events repeat. The bar is updated at once,
    // so that no old value stays visible until the first tick.
    if (timerId_ == -1 && record_) {
        showProgress();
        timerId_ = startTimer(50, Qt::CoarseTimer);
    }
}

void EvalProgressBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (timerId_ != -1) {
        killTimer(timerId_);
        // Marks the timer as stopped; without it the next show would not start polling again.
        timerId_ = -1;
    }
}

} // namespace Vemra::Document
