/*
 * Builds the plug-in window, loads the host's image into it and keeps controls, presets and worker
 * threads in step. The constructor sets up the controls first, then the preset panel and actions,
 * and loads the image last; a failed load ends it early with a code in resultCode. Edits reach the
 * preset panel through signals, and the panel reads and fills the form through formValues,
 * showPreset and showParams. Changes that make the shown result stale clear resultComplete. The
 * destructor stops both threads before it takes the views apart.
 */
#include "mainwindow/PluginUI.h"

#include "ScaleChangedThread.h"
#include "mainwindow/ActionSet.h"
#include "mainwindow/HostDocument.h"
#include "mainwindow/LoadFailure.h"
#include "mainwindow/TopBar.h"
#include "mainwindow/WindowSettings.h"

#include "gpu/FastViewport.h"
#include "gui/colorwidgets/ColorDialogEntries.h"
#include "gui/controls/VemraParam.h"
#include "gui/dialogs/PopupDialog.h"
#include "gui/news/NewsWidgets.h"
#include "gui/panels/RollupBar.h"
#include "gui/panels/RollupBox.h"
#include "gui/panels/SplitPanel.h"
#include "gui/progress/EvalProgressBar.h"
#include "dataview/Navigator.h"
#include "dataview/RulerAssistant.h"
#include "pluginapi/PIErrors.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleCatalogue.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Ties a button to its picture. The button is a pointer to a member of the generated form class,
// so the table can be constant and is resolved against the window with this->*.
struct StyledButton {
    QToolButton* Ui_PluginUIClass::*button;
    const char* icon;
    const char* shape;
};

// The top bar's buttons and the tool buttons with their pictures.
constexpr StyledButton styledButtons[] = {
    {&PluginUI::btnLink, "topbar/click_me", "None"},     {&PluginUI::btnFileLoad, "topbar/open", "None"},
    {&PluginUI::btnFileSave, "topbar/save", "None"},     {&PluginUI::btnPrint, "topbar/print", "None"},
    {&PluginUI::btnBatch, "topbar/batch", "None"},       {&PluginUI::btnRun, "topbar/run", "None"},
    {&PluginUI::btnOK, "topbar/ok", "None"},             {&PluginUI::btnHelp, "topbar/help", "None"},
    {&PluginUI::btnInfo, "topbar/info", "None"},         {&PluginUI::btnOption, "topbar/settings", "None"},
    {&PluginUI::btnCropTool, "tools/crop", "ToolType"},  {&PluginUI::btnHandTool, "tools/hand", "ToolType"},
    {&PluginUI::btnZoomTool, "tools/zoom", "ToolType"},
};

} // namespace

PluginUI::PluginUI(HostDocument& document, const Vemra::SettingsGroupRW& settings, int* resultCode,
                   Vemra::GUI::NewsSource news, QWidget* parent)
    : QMainWindow(parent), host(document), resultCode(resultCode),
      notifications(std::make_unique<Vemra::GUI::Notifications>(std::move(news))), settingsRoot(settings)
{
    *resultCode = 0;
    qWarning("PU.1");
    setupUi(this);
    setObjectName(QStringLiteral("PluginUI"));
    // Colours asked for through the widget library's entries use the program's own dialog.
    Vemra::GUI::installColorDialogHooks();
    qWarning("PU.2");

    if (settings.contains(QStringLiteral("geometry")))
        restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    else
        resize(defaultSize());
    // Needs the restored or default geometry in place, since screenArea picks the screen by the
    // window's centre.
    fitToScreen(screenArea());
    const WindowSettings stored = readWindowSettings(settings);
    autoRun = stored.autoRun;
    hintsPlace = int(stored.hints);
    placeHints(stored.hints, PLtextInfo, line_3, PLtextInfo_2, line_4);

    // The shape is set before polishing, so the style sees it when it polishes the panel.
    Vemra::Style::setButtonShape(serviceTopPanel, "TopBar");
    QApplication::style()->polish(serviceTopPanel);
    for (QFrame* separator : {maskLine, line, line_3, line_4, lineCropTool, topLine})
        Vemra::Style::makeSeparatorLine(separator, true);
    // The first button passed expands the bar and the second collapses it.
    setUpTopBar(topRollup, serviceTopPanel, btnTopbarMini, btnTopbarMaxi, stored.topBarLocked, stored.topBarExpanded);
    qWarning("PU.3a");

    mainNavigator->setCaptionVisible(false);
    boxNavigator->contentFrame()->setContentsMargins(0, 6, 0, 3);
    boxNavigator->setText(QStringLiteral("Navigator"));
    boxNavigator->doExpand(stored.navigatorExpanded, false);
    for (QScrollBar* bar : {scrollArea->verticalScrollBar(), PLtextInfo->verticalScrollBar(),
                            PLtextInfo_2->verticalScrollBar()})
        Vemra::Style::setButtonShape(bar, "ScrollMidi");
    qWarning("PU.4");

    for (const StyledButton& styled : styledButtons)
        Vemra::Style::setStyledIcon(this->*styled.button, styled.icon, styled.shape, QSize());
    for (QWidget* hidden : {btnFileLoad, btnFileSave, btnPrint, btnBatch})
        hidden->hide();
    qWarning("PU.6");

    fields = new SizeFields({scaleWidth, scaleHeight, scaleUnitCBox, scaleDpiCBox, downSizeOptions, upSizeOptions},
                            this);
    // Checked before the signals are connected: changeRbModel uses presets, which does not exist
    // yet.
    rbPhoto->setChecked(true);
    for (QRadioButton* model : {rbPhoto, rbUni, rbHard})
        connect(model, &QRadioButton::toggled, this, &PluginUI::changeRbModel);
    qWarning("PU.8a");

    // The integer row maps onto the sharpness factor, sharpest at 100.
    descaleSharp->setRange(0, 100, 6.0f, 1.9f);
    qWarning("PU.8b");
    resizeDenoise->setCaption(QCoreApplication::translate("PluginUIClass", "Smoothing"));
    resizeDenoise->setStatusTip(QCoreApplication::translate("PluginUIClass", "Smoothing_AI_HINT"));
    // Both denoise rows show the one denoise value.
    for (VemraParam* denoise : {descaleDenoise, resizeDenoise})
        denoise->setRange(0, 25);
    connect(descaleDenoise, &VemraParam::sliderChanged, resizeDenoise, &VemraParam::setIntValue);
    connect(resizeDenoise, &VemraParam::sliderChanged, descaleDenoise, &VemraParam::setIntValue);
    qWarning("PU.9b");

    presets = new PresetPanel({comboPresets, savePreset, deletePreset, resetParam}, *this, settings, this);
    // Started only once the pointer is stored, because a model button toggled through the form
    // leads to changeRbModel, which calls presets. The sharpness, denoise and size signals are
    // connected afterwards, so values set during the start do not count as edits through them.
    presets->start();
    connect(descaleSharp, qOverload<double>(&VemraParam::valueChanged), presets,
            [this] { presets->optionValueChanged(true); });
    for (VemraParam* denoise : {descaleDenoise, resizeDenoise})
        connect(denoise, qOverload<int>(&VemraParam::valueChanged), presets,
                [this] { presets->optionValueChanged(true); });
    connect(fields, &SizeFields::optionChanged, presets, [this] { presets->optionValueChanged(true); });
    connect(fields, &SizeFields::entryFinished, this, [this] { presets->sizeEntered(); });
    // Other options or another preset make the shown result stale.
    connect(presets, &PresetPanel::parametersChanged, this, &PluginUI::optionsChanged);
    connect(presets, &PresetPanel::presetChosen, this, [this] { optionsChanged(true); });
    qWarning("PU.10");

    frameParams->setVisible(true);
    frameCrop->hide();
    btnCropTool->hide();
    lineCropTool->hide();

    newsButton = new Vemra::GUI::NewsButton(this, QSize(0, 0));
    newsPopup = new Vemra::GUI::PopupDialog(this);
    newsPopup->setDeferredClose();
    auto* newsLayout = new QVBoxLayout(newsPopup);
    newsLayout->setContentsMargins(2, 2, 2, 2);
    // The container is asked for without a parent; the layout makes it a child of the pop-up.
    newsLayout->addWidget(notifications->widgetsContainer(nullptr));
    connect(newsButton, &QToolButton::pressed, this, &PluginUI::onNotificationsPressed);
    connect(notifications.get(), &Vemra::GUI::Notifications::stateChanged, newsButton,
            &Vemra::GUI::NewsButton::setState);
    horizontalLayout_4->addWidget(newsButton);

    progressBar = new Vemra::Document::EvalProgressBar(&fltThread.progress(), this);
    progressBar->hide();
    connect(progressBar, &Vemra::Document::EvalProgressBar::Canceled, this, &PluginUI::exitCancel);
    for (QToolButton* tool : {btnCropTool, btnHandTool, btnZoomTool})
        connect(tool, &QToolButton::clicked, this, &PluginUI::toolButtonClicked);
    btnHandTool->installEventFilter(this);
    btnZoomTool->installEventFilter(this);
    scaleThread = new ScaleChangedThread(this);
    // Qt calls receivers in the order they were connected, so at the end of a size entry the
    // preset panel hears of it first, then sizeEntryFinished, and resultComplete is cleared last.
    connect(fields, &SizeFields::entryFinished, this, &PluginUI::sizeEntryFinished);
    actions = new TGrandisorActionSet(this);
    setMenuBar(actions->menuBar());
    // The shortcuts work wherever the focus is in the window.
    addAction(actions->cancelAction());
    registerShortcuts();
    connect(actions->applyAction(), &QAction::triggered, this, &PluginUI::saveChanges);
    connect(actions->runAction(), &QAction::triggered, this, &PluginUI::run);
    // Queued, so exitCancel runs from the event loop after the trigger has returned, not inside
    // it.
    connect(actions->cancelAction(), &QAction::triggered, this, &PluginUI::exitCancel, Qt::QueuedConnection);
    connect(actions->preferencesAction(), &QAction::triggered, this, &PluginUI::showOption);
    // The checked state goes from the action to the button, so a run started from the menu shows
    // on the button too.
    connect(actions->runAction(), &QAction::toggled, btnRun, &QToolButton::setChecked);
    // Each top-bar button triggers its action and follows the action's enabling.
    const std::pair<QToolButton*, QAction*> boundButtons[] = {
        {btnLink, actions->homePageAction()}, {btnOK, actions->applyAction()}, {btnRun, actions->runAction()},
        {btnInfo, actions->aboutAction()},    {btnHelp, actions->helpAction()}, {btnOption, actions->preferencesAction()},
    };
    // This is also how setBusyState in the action set greys out the buttons. It does not touch the
    // run action, so btnRun is not switched by it.
    for (auto [button, action] : boundButtons) {
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    }
    // A changed size or model makes the shown result stale.
    connect(fields, &SizeFields::entryFinished, this, [this] { resultComplete = false; });
    connect(fields, &SizeFields::optionChanged, this, [this] { resultComplete = false; });

    // After a failure the window exists without split panel, worker connection, skin settings or
    // language connection. The caller has to look at resultCode, which is 0 only if the load
    // succeeded.
    if (const int loaded = host.load(dataUtils); loaded != 0) {
        // A file the system refused is no cancel: the host learns that a file failed.
        const std::optional<FileRefusal> refusal = host.lastRefusal();
        *resultCode = refusal ? refusal->hostError : kPIUserCanceledErr;
        reportLoadFailure(this, loaded, refusal ? refusal->reason : QString());
        return;
    }
    qWarning("PU.12");
    dataUtils.workPlane = Vemra::DataStorage::PixelPlane(dataUtils.sourcePyramid);
    // The result starts out as the source, so there are levels to work with before the first run.
    // It has to be assigned before outputPlane is made from it below.
    dataUtils.resultPyramid = dataUtils.sourcePyramid;
    fullJob.sourcePlane = dataUtils.workPlane;
    fullJob.outputPlane = Vemra::DataStorage::PixelPlane(dataUtils.resultPyramid);
    qWarning("PU.13");

    documentFileName = QFileInfo(host.title()).fileName();

    // The image's own resolution differing from the preset's makes the preset changed.
    if (fields->setImage(sourceSize(), dataUtils.resolutionX) && !presets->presetList().presetChanged)
        presets->optionValueChanged(false);
    qWarning("PU.14");

    splitPanel = new Vemra::GUI::SplitPanel(this);
    splitPanel->init(splitWidget, mainView, QString());
    qWarning("PU.15");

    // Queued, so the handler runs in the window's thread and not in the worker that is ending.
    connect(&fltThread, &QThread::finished, this, &PluginUI::threadFinishEvent, Qt::QueuedConnection);
    qWarning("PU.16");

    applySkinSettings();
    connectLanguage();
    qWarning("PU.99");
}

// The order matters throughout: event filters go first, then the threads stop, the settings are
// saved while the controls still exist, and the views let go of what they show.
PluginUI::~PluginUI()
{
    qWarning("PU.!1");
    btnHandTool->removeEventFilter(this);
    btnZoomTool->removeEventFilter(this);
    QCoreApplication::instance()->removeEventFilter(this);
    // The worker reads the job: it stops before either goes.
    if (fltThread.isRunning())
        fltThread.setCancel();
    // Called whether or not the thread was running; after a cancel it waits until the worker has
    // really left the job.
    fltThread.join();
    // The quick rescale reads the full run's source plane.
    if (scaleThread->isRunning()) {
        scaleThread->progress.cancel();
        scaleThread->wait();
    }
    saveWindowSettings();
    // The tools are members of this window and go before the child view does, so the view must not
    // keep a pointer to one.
    mainView->setTool(nullptr);
    // The split panel talks to the view through the control: it goes first.
    delete splitPanel;
    // The views show the job's pyramids, which go before the views do.
    for (int index = 0; index < 2; ++index)
        if (Vemra::GPU::FastViewport* view = mainView->viewport(index))
            view->DisconnectAll();
    mainNavigator->viewport()->DisconnectAll();
    // QWidget's destructor closes the native window after this window's members are gone, and
    // the focus leaving a size field then finishes its entry: no control's signal may reach
    // the window from here on.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    qWarning("PU.!2");
}

// The size of pyramid level 0, or an invalid QSize when no image is loaded.
QSize PluginUI::sourceSize() const
{
    if (dataUtils.sourcePyramid.levelCount() < 1)
        return {};
    const auto size = dataUtils.sourcePyramid.level(0).size();
    return {int(size.width), int(size.height)};
}

// Switching buttons sends two signals, one for the button going off and one for the button going
// on; the first is ignored. Going from rbPhoto to rbUni therefore sets the model once, to 2.
void PluginUI::changeRbModel(bool checked)
{
    if (!checked)
        return;
    // Photo is 0, hard is 1 and uni is 2, the same numbers showModel reads. Set before the preset
    // panel is told, because formValues reports this field.
    runParams.model = rbPhoto->isChecked() ? 0 : rbUni->isChecked() ? 2 : 1;
    resultComplete = false;
    fields->scaleValueAdjust();
    presets->optionValueChanged(true);
}

// Lets at most one tool button be on and, unlike an exclusive group, also none: clicking the
// active one again removes the tool. The crop button has no tool of its own here.
void PluginUI::toolButtonClicked(bool checked)
{
    auto* clicked = qobject_cast<QToolButton*>(sender());
    if (!clicked)
        return;
    if (!checked) {
        mainView->setTool(nullptr);
        return;
    }
    // setChecked sends toggled but not clicked, so switching the others off does not enter this
    // slot again.
    for (QToolButton* other : {btnCropTool, btnHandTool, btnZoomTool})
        if (other != clicked)
            other->setChecked(false);
    if (clicked == btnHandTool)
        mainView->setTool(&moveTool);
    else if (clicked == btnZoomTool)
        mainView->setTool(&zoomTool);
    else
        mainView->setTool(nullptr);
}

FormValues PluginUI::formValues() const
{
    FormValues values;
    values.model = runParams.model;
    values.width = scaleWidth->value();
    values.height = scaleHeight->value();
    values.unit = fields->unit();
    values.resolution = fields->resolution();
    // One denoise row is enough to read, as the two are kept equal.
    values.denoise = resizeDenoise->value();
    values.sharpnessPosition = descaleSharp->value();
    return values;
}

// The reverse of the mapping in changeRbModel. A number other than 1 or 2 selects photo. If the
// button was not checked yet, its signal runs changeRbModel before this returns.
void PluginUI::showModel(int model)
{
    QRadioButton* button = model == 1 ? rbHard : model == 2 ? rbUni : rbPhoto;
    button->setChecked(true);
}

void PluginUI::showDenoise(int denoise)
{
    descaleDenoise->setValue(denoise);
    resizeDenoise->setValue(denoise);
}

// Fills the form from a preset. Only the width is handed to the size fields; values.height is not
// used. The scale is adjusted last, when model and size are both in place.
void PluginUI::showPreset(const FormValues& values)
{
    showModel(values.model);
    fields->applySize(values.unit, values.resolution, values.width);
    showDenoise(values.denoise);
    descaleSharp->setValue(values.sharpnessPosition);
    fields->scaleValueAdjust();
}

// Like showPreset, but for script parameters: with sizeUnitNone the size fields keep what they
// show.
void PluginUI::showParams(const ScriptParams& params)
{
    showModel(params.model);
    if (params.unit != sizeUnitNone)
        fields->applySize(params.unit, params.resolution, params.widthValue);
    showDenoise(params.denoise);
    descaleSharp->setValue(double(params.sharpness));
    fields->scaleValueAdjust();
}

double PluginUI::lastScale() const
{
    return fields->lastScale();
}

void PluginUI::onNotificationsPressed()
{
    // A press that closed the pop-up does not open it again at once.
    if (!newsPopup->isCloseTimerIdle())
        return;
    const QRect contents = contentsRect();
    const int width = std::min(contents.width(), int(300 * Vemra::Style::styleScale()));
    // The panel's last pixel row, so the pop-up overlaps the bar by one pixel and leaves no gap.
    // It sits at the right edge: with contents 770 wide and a scale of 1 it is 300 wide and starts
    // at 470.
    const int top = serviceTopPanel->mapTo(this, QPoint(0, serviceTopPanel->height() - 1)).y();
    newsPopup->resize(width, contents.height() - top);
    newsPopup->showAt(mapToGlobal(QPoint(contents.width() - width, top)));
}

// Takes colours, alignment, margins and bar height from the current style, so it has to run again
// for a style change to show in them.
void PluginUI::applySkinSettings()
{
    using namespace Vemra::Style;
    const QPalette standard = QApplication::style()->standardPalette();
    const QColor topBar = Vemra::Style::extendedColor(TopBarBackground, standard.color(QPalette::Window));
    topRollup->setBrushes(QBrush(topBar), QBrush(topBar));

    serviceTopPanel->setFixedHeight(style()->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 19)));

    const bool modern = Vemra::Style::isModernStyle();
    line_2->setFrameShadow(modern ? QFrame::Plain : QFrame::Sunken);
    lineCropTool->setVisible(!modern);

    const Qt::Alignment alignment = modern ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    scaleWidth->setAlignment(alignment);
    scaleHeight->setAlignment(alignment);
    // A combo that is not editable has no line edit.
    if (QLineEdit* edit = scaleDpiCBox->lineEdit())
        edit->setAlignment(alignment);

    if (modern) {
        horizontalLayout->setContentsMargins(11, 0, 0, 0);
        horizontalLayout->setSpacing(6);
    } else {
        horizontalLayout->setContentsMargins(4, 0, 0, 0);
        horizontalLayout->setSpacing(8);
    }

    QPalette window = palette();
    // The window's background takes the palette's Base colour, the one used behind text entry.
    window.setBrush(QPalette::Window, window.color(QPalette::Base));
    setAutoFillBackground(true);
    setPalette(window);

    QPalette tools = standard;
    tools.setBrush(QPalette::Window, Vemra::Style::extendedColor(ToolBarBackground, QColor()));
    toolsPanel->setAutoFillBackground(true);
    toolsPanel->setPalette(tools);

    // Starts from the current colours and replaces three of them, so anything else in the
    // structure is kept. The alpha is then set to 255, which makes rulers opaque even if the style
    // gives a translucent colour.
    Vemra::DataView::RulerColors rulers = mainView->rulerAssistant()->rulerColors();
    rulers.background = Vemra::Style::extendedColor(RulersBackground, Qt::white);
    rulers.marks = Vemra::Style::extendedColor(RulersMarks, Qt::black);
    rulers.mouseMark = Vemra::Style::extendedColor(RulersMouseMark, QColor(136, 136, 136));
    for (QColor* colour : {&rulers.background, &rulers.marks, &rulers.mouseMark})
        colour->setAlpha(255);
    mainView->rulerAssistant()->setRulerColors(rulers);
}

// The free area of the screen under the window's centre. A centre outside the screens, as after a
// monitor was unplugged, falls back to the primary screen, and with no screen to the window's own
// geometry.
QRect PluginUI::screenArea() const
{
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : geometry();
}

// 770 by 810 at scale 1; at 1.25 the rounded result is 963 by 1013.
QSize PluginUI::defaultSize()
{
    const double scale = Vemra::Style::styleScale();
    return QSize(qRound(770 * scale), qRound(810 * scale));
}

// Lowers the interface scale if it is too large for the screen, then the window's size, then moves
// the window inside. The last offered scale is taken as the largest, and the list must not be
// empty.
void PluginUI::fitToScreen(const QRect& available)
{
    const QSize base = Vemra::Style::baseMinimumSize(this);
    const QList<double> offered = Vemra::Style::offeredUiScales(base, available.size());
    if (Vemra::Style::styleScale() > offered.last()) {
        qWarning("PU.fit: interface scale %g lowered to %g", Vemra::Style::styleScale(), offered.last());
        if (QStyle* skin = Vemra::Style::createStyleByName(QApplication::style()->objectName()))
            Vemra::Style::applyStyle(skin, offered.last());
    }
    // The minimum the skin's factor gives the window once it is polished.
    const double scale = Vemra::Style::styleScale();
    // The scale is read again above because applyStyle may just have changed it.
    const QSize minimum(qRound(base.width() * scale), qRound(base.height() * scale));
    // The minimum is applied last and wins over the screen. A 1600 by 1200 window on a free area
    // of 1366 by 728 becomes 1366 by 728, but with a minimum height of 760 it stays 760 high.
    const QSize size = this->size().boundedTo(available.size()).expandedTo(minimum);
    if (size != this->size())
        resize(size);
    // A window never placed is left to the window manager.
    if (!testAttribute(Qt::WA_Moved))
        return;
    // Right and bottom are corrected before left and top, so a window larger than the area keeps
    // its top left corner visible. With an area from 0 to 1365, a window 1400 wide at 100 first
    // moves to -34 and then to 0.
    QRect placed(pos(), size);
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    if (placed.left() < available.left())
        placed.moveLeft(available.left());
    if (placed.top() < available.top())
        placed.moveTop(available.top());
    if (placed.topLeft() != pos())
        move(placed.topLeft());
}
