#pragma once
// The slim progress bar with one button that the main window lays over the image view while
// a preview or a full run computes.
//
// While visible it polls the job's progress record every 50 ms (a coarse timer of the GUI
// thread) and shows round-half-away(span x fraction) + offset on a 0..1000 bar; the fraction
// is read without the record's lock (it is one atomic value). Hidden, it polls nothing.
// The record is not owned and may be null: the bar then stays at 0.
//
// Modes: 0 no button, 1 a Cancel button (emits Canceled), 2 a Stop button (emits Commited);
// 1 at construction.
//
// GUI thread only.

#include <QWidget>

#include <cstdint>

#include <memory>

class QHBoxLayout;
class QProgressBar;
class QPushButton;

namespace Vemra::DataStorage {
class ProgressData;
}

namespace Vemra::Document {

class EvalProgressBar : public QWidget {
    Q_OBJECT
public:
    enum Mode : int32_t { NoButton = 0, CancelButton = 1, StopButton = 2 };

    explicit EvalProgressBar(Vemra::DataStorage::ProgressData* record, QWidget* parent = nullptr);
    ~EvalProgressBar() override;

    // Attaches another record (not null; nothing when it is the attached one): writes the
    // bar's offset and span into it and resets the bar to 0; a visible bar starts polling it.
    void setProgressData(Vemra::DataStorage::ProgressData* record);
    void setMode(int32_t mode);
    int32_t mode() const { return mode_; }

    QProgressBar* progressBar() const;

signals:
    void Canceled();
    void Commited();

public slots:
    void retranslateUi();
    // What the visible button does: Canceled in mode 1, Commited in mode 2, else nothing.
    void buttonClick();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Form;

    void showProgress();

    int timerId_ = -1;
    Vemra::DataStorage::ProgressData* record_ = nullptr;
    int32_t rangeMinimum_ = 0;
    int32_t rangeMaximum_ = 1000;
    std::unique_ptr<Form> form_;
    int32_t mode_ = CancelButton;
};

} // namespace Vemra::Document
