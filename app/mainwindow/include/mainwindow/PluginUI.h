#pragma once
// The window of an interactive run: the host's image in the before/after view, the size
// fields, the model choice, the hint panels and the top bar, built from the window's settings
// and the host's document.
//
// Construction writes 0 into the caller's result slot and loads the document; when the load
// fails it sets the slot to -128, tells the user why once and stops: the caller destroys the
// window without showing it. GUI thread only.

#include "mainwindow/SizeFields.h"

#include "engine/DataUtils.h"
#include "engine/ResizeJob.h"
#include "gui/Notifications.h"
#include "kernel/SettingsGroup.h"

#include <QMainWindow>

#include <memory>

#include "ui_PluginUI.h"

class HostDocument;

namespace Vemra::GUI {
class NewsButton;
class PopupDialog;
class SplitPanel;
} // namespace Vemra::GUI

class ImageViewSplitControl;

class PluginUI : public QMainWindow, public Ui::PluginUIClass {
    Q_OBJECT
public:
    // The settings are the application's root group; the document outlives the window. The
    // news come from the source given.
    PluginUI(HostDocument& document, const Vemra::SettingsGroupRW& settings, int* resultCode,
             Vemra::GUI::NewsSource news = Vemra::GUI::makerNewsSource(), QWidget* parent = nullptr);
    ~PluginUI() override;

    // Re-applies the skin's colours and geometry to the form.
    void applySkinSettings();

    Vemra::DataUtils& job() { return dataUtils; }
    const SizeFields& sizeFields() const { return *fields; }
    const Vemra::ResizeRequest& runParameters() const { return runParams; }
    bool autoRunEnabled() const { return autoRun; }
    int hintsPlacement() const { return hintsPlace; }
    const QString& documentName() const { return documentFileName; }
    Vemra::GUI::NewsButton* newsButtonWidget() const { return newsButton; }
    Vemra::GUI::PopupDialog* newsPopupWidget() const { return newsPopup; }

private:
    void changeRbModel(bool checked);
    // Shows the news right-aligned under the top panel.
    void onNotificationsPressed();
    QSize sourceSize() const;

    Vemra::DataUtils dataUtils;
    HostDocument& host;
    bool autoRun = false;
    int hintsPlace = 0;
    int* resultCode;
    std::unique_ptr<ImageViewSplitControl> splitControl;
    Vemra::GUI::SplitPanel* splitPanel = nullptr;
    QString documentFileName;
    Vemra::ResizeRequest runParams;
    SizeFields* fields = nullptr;
    std::unique_ptr<Vemra::GUI::Notifications> notifications;
    Vemra::GUI::NewsButton* newsButton = nullptr;
    Vemra::GUI::PopupDialog* newsPopup = nullptr;
};
