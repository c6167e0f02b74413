/*
 * Shows a tool dialog of fixed height with an icon, a status line and a progress bar, and keeps
 * the bar's range in minimum_ and maximum_ so that the bar can turn busy and back. start() and
 * stop() switch between the two without touching the stored range. Values come in through
 * setValue(), or through updateProgress(), which polls source_. setText() also runs the event
 * loop, so the window can repaint while its caller is working.
 */
#include "gui/progress/VemraProgressWindow.h"

#include "gui/progress/VMProgressBarStyle.h"
#include "style/StyleServices.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>

struct VemraProgressWindow::Form {
    QLabel* icon = nullptr;
    QLabel* status = nullptr;
    QProgressBar* bar = nullptr;

    void setup(QDialog* owner)
    {
        if (owner->objectName().isEmpty())
            owner->setObjectName(QStringLiteral("VemraProgressWindowClass"));
        owner->resize(350, 56);
        owner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        owner->setMinimumSize(350, 56);
        owner->setMaximumSize(16777215, 56);
        owner->setWindowTitle(QStringLiteral("VEMRA Plugin"));
        owner->setModal(true);
        auto* row = new QHBoxLayout(owner);
        row->setObjectName(QStringLiteral("hboxLayout"));
        row->setSpacing(12);
        row->setContentsMargins(7, 7, 7, 7);
        icon = new QLabel(owner);
        icon->setObjectName(QStringLiteral("appIcon"));
        icon->setFixedSize(32, 32);
        row->addWidget(icon);
        auto* column = new QVBoxLayout();
        column->setObjectName(QStringLiteral("vboxLayout"));
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
        status = new QLabel(QStringLiteral("TextLabel"), owner);
        status->setObjectName(QStringLiteral("statusText"));
        status->setAlignment(Qt::AlignCenter);
        column->addWidget(status);
        column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        bar = new QProgressBar(owner);
        bar->setObjectName(QStringLiteral("progressBar"));
        bar->setOrientation(Qt::Horizontal);
        bar->setTextVisible(false);
        column->addWidget(bar);
        row->addLayout(column);
    }
};

VemraProgressWindow::VemraProgressWindow(const QString& text, const QString& title, int minimum, int maximum,
                                         QWidget* parent)
    : QDialog(parent, Qt::Tool), form_(std::make_unique<Form>()), barStyle_(std::make_unique<VMProgressBarStyle>())
{
    form_->setup(this);
    setWindowTitle(title);
    form_->status->setText(text);
    form_->icon->setText(QString());
    form_->icon->setPixmap(Vemra::Style::appIconPixmap(32, true));
    form_->icon->setScaledContents(true);
    // The range goes first, since QProgressBar ignores a value outside its range.
    setRange(minimum, maximum);
    setValue(0);
    // setStyle() does not take ownership, so barStyle_ has to stay alive as long as the bar.
    if (!Vemra::Style::skinsActive())
        form_->bar->setStyle(barStyle_.get());
    adjustSize();
}

VemraProgressWindow::VemraProgressWindow(QWidget* parent) : VemraProgressWindow(QString(), QString(), 0, 100, parent)
{
}

// Members are destroyed before the QDialog base deletes its children, so left to that order
// barStyle_ would go before the bar.
VemraProgressWindow::~VemraProgressWindow()
{
    // The bar must not outlive the style it may draw with.
    delete form_->bar;
}

QProgressBar* VemraProgressWindow::progressBar() const
{
    return form_->bar;
}

QLabel* VemraProgressWindow::statusLabel() const
{
    return form_->status;
}

void VemraProgressWindow::start()
{
    // A value such as 40 falls outside 0 to 0 and is reset, so after stop() the bar is empty until
    // the next setValue().
    form_->bar->setRange(0, 0);
}

void VemraProgressWindow::stop()
{
    form_->bar->setRange(minimum_, maximum_);
}

void VemraProgressWindow::setMinimum(int m)
{
    minimum_ = m;
    // Drags the other end along, as QProgressBar does itself, to keep the two in step: 0 to 100
    // with a new minimum of 150 becomes 150 to 150.
    if (maximum_ < m)
        maximum_ = m;
    form_->bar->setMinimum(m);
}

void VemraProgressWindow::setMaximum(int m)
{
    maximum_ = m;
    if (minimum_ > m)
        minimum_ = m;
    form_->bar->setMaximum(m);
}

void VemraProgressWindow::setValue(int value)
{
    form_->bar->setValue(value);
    lastValue_ = value;
}

void VemraProgressWindow::setText(const QString& text)
{
    form_->status->setText(text);
    // Leaves clicks and keys queued, but timers and other events are delivered, so their handlers
    // can run inside this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void VemraProgressWindow::SetStatus(const QString& text)
{
    setText(text);
}

void VemraProgressWindow::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    form_->bar->setRange(minimum, maximum);
}

void VemraProgressWindow::updateProgress()
{
    // source_ may be null; an unchanged value is not sent to the bar again.
    if (source_ && *source_ != lastValue_)
        setValue(*source_);
}
