#pragma once
// The small modal progress dialog of a run without the main window.
//
// The run gives it a title, a status text and a range, shows it and sets its value while
// the worker runs; its finished(int) signal (the dialog was closed) is what the run
// connects to the worker's cancel. setText and SetStatus process pending events except
// user input, so a new text shows at once while the caller keeps the GUI thread busy.
//
// The bar is drawn by the application style; without skins the window puts its own
// VMProgressBarStyle on it. GUI thread only.

#include <QDialog>

#include <cstdint>

#include <memory>

class QLabel;
class QProgressBar;
class VMProgressBarStyle;

class VemraProgressWindow : public QDialog {
    Q_OBJECT
public:
    VemraProgressWindow(const QString& text, const QString& title, int minimum, int maximum,
                        QWidget* parent = nullptr);
    // Empty text and title, range 0..100.
    explicit VemraProgressWindow(QWidget* parent = nullptr);
    ~VemraProgressWindow() override;

    QProgressBar* progressBar() const;
    QLabel* statusLabel() const;

public slots:
    // The busy indicator (range 0..0); stop() returns to the remembered range.
    void start();
    void stop();
    // Remembers m; a remembered maximum below it is raised to it.
    void setMinimum(int m);
    // Remembers m; a remembered minimum above it is lowered to it.
    void setMaximum(int m);
    void setValue(int value);
    void setText(const QString& text);
    void SetStatus(const QString& text);
    void setRange(int minimum, int maximum);
    // Shows the attached progress source's value when it changed; the window offers no way
    // to attach one, so this does nothing.
    void updateProgress();

private:
    struct Form;

    std::unique_ptr<Form> form_;
    std::unique_ptr<VMProgressBarStyle> barStyle_;
    int minimum_ = 0;
    int maximum_ = 100;
    const int32_t* source_ = nullptr;
    int lastValue_ = -1;
};
