#pragma once
// The host's target document as the window sees it: loading and saving through the block
// filter (HostTransfer.h) and the title from the host's document properties. Main thread
// only, inside a run (the host suites are acquired).

#include "hostlink/HostTransfer.h"
#include "mainwindow/HostDocument.h"

class WindowDocument final : public HostDocument {
public:
    int32_t load(Vemra::DataUtils& job) override;
    int32_t save(Vemra::DataUtils& job) override;
    QString title() override;
    bool inHostRun() const override;
    std::optional<FileRefusal> lastRefusal() const override;

private:
    BlockFileProblem problem;
};
