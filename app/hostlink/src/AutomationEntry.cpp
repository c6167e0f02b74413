/*
 * Carries one automation call from the host through to its result code. AutoPluginMain publishes
 * and acquires the host suites and, for the do-it selector, has the host call executePlugin with
 * the document's history suspended. executePlugin creates the application object, lets runChecked
 * test the document and choose a run, and then has the object deleted. With the dialog display
 * setting, dialogRun serves the product window and records the chosen values; otherwise silentRun
 * loads, resizes and saves behind a progress window. The suite table is shared state, and the
 * document queries need it acquired and published first.
 */
#include "hostlink/AutomationEntry.h"

#include "engine/ResizerFilterThread.h"
#include "gui/progress/VemraProgressWindow.h"
#include "hostlink/AdobePluginLog.h"
#include "hostlink/ApplicationLifecycle.h"
#include "engine/DataUtils.h"
#include "hostlink/HostCalls.h"
#include "hostlink/HostScopes.h"
#include "hostlink/HostTransfer.h"
#include "hostlink/ScriptDescriptor.h"
#include "hostlink/WindowDocument.h"
#include "application/VemraApplication.h"
#include "mainwindow/PluginUI.h"
#include "engine/SizeUnits.h"
#include "kernel/ProductInfo.h"
#include "kernel/Rounding.h"
#include "nn/Startup.h"
#include "rpc/GlueEntry.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIHostTerms.h"
#include "pluginapi/PIUIHooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

// Becomes true in runChecked once the layers and the colour mode have been accepted, before either
// kind of run begins.
bool hostRunActive = false;

namespace {

// A null suite means not acquired, which acquireHostSuites and releaseHostSuites both test.
// lastError keeps the host's answer to the latest attempt, 0 on success.
struct SuiteEntry {
    const void* suite;
    int32_t version;
    const char* name;
    SPErr lastError;
};

// In the order of the table; acquired in the order descriptor, reference, control,
// handles, UIHooks, AS ZString.
SuiteEntry suiteTable[] = {
    {nullptr, kPSActionDescriptorSuiteVersion2, kPSActionDescriptorSuiteName, 0},
    {nullptr, kPSActionControlSuiteVersion2, kPSActionControlSuiteName, 0},
    {nullptr, kPSActionReferenceSuiteVersion2, kPSActionReferenceSuiteName, 0},
    {nullptr, kPSHandleSuiteVersion2, kPSHandleSuiteName, 0},
    {nullptr, kPSUIHooksSuiteVersion1, kPSUIHooksSuiteName, 0},
    {nullptr, kASZStringSuiteVersion1, kASZStringSuiteName, 0},
};
// These values index suiteTable, so a row added or moved there needs the same change here;
// otherwise publishSuites would cast a pointer to another suite's type.
enum { slotDescriptor, slotControl, slotReference, slotHandles, slotUIHooks, slotZString };
constexpr int acquisitionOrder[] = {slotDescriptor, slotReference, slotControl, slotHandles, slotUIHooks, slotZString};

// Builds a fresh record from the table and replaces the current one as a whole. Rows not yet
// acquired go out as null pointers.
void publishSuites(SPBasicSuite* basic)
{
    HostSuites suites;
    suites.basic = basic;
    suites.descriptor = static_cast<const PSActionDescriptorProcs*>(suiteTable[slotDescriptor].suite);
    suites.reference = static_cast<const PSActionReferenceProcs*>(suiteTable[slotReference].suite);
    suites.control = static_cast<const PSActionControlProcs*>(suiteTable[slotControl].suite);
    suites.uiHooks = static_cast<const PSUIHooksSuite1*>(suiteTable[slotUIHooks].suite);
    suites.zString = static_cast<const ASZStringSuite1*>(suiteTable[slotZString].suite);
    setCurrentHostSuites(suites);
}

// Stops at the first suite the host refuses and keeps the rows acquired so far; a later call skips
// those and asks only for the ones still null. The pointers found here are not passed on until
// publishSuites runs again.
bool acquireHostSuites()
{
    for (int slot : acquisitionOrder) {
        SuiteEntry& entry = suiteTable[slot];
        if (entry.suite)
            continue;
        const void* suite = nullptr;
        entry.lastError = hostAcquireSuite(entry.name, entry.version, &suite);
        if (entry.lastError != 0)
            return false;
        entry.suite = suite;
    }
    return true;
}

QString tr(const char* text)
{
    // Qt returns the source text itself when the context has no translation for it, so a missing
    // translation still leaves a readable message.
    return QCoreApplication::translate("Grandisor", text);
}

void printForUser(const QString& title, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stderr);
}

// A message that ends the run: a message box where a user can see one, standard error
// otherwise, and the log in both cases.
void showRunMessage(const QString& title, const QString& text)
{
    qCCritical(logCategoryAdobePlugin(), "%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    // A user who cannot see the screen cannot close a message box: there it is only printed.
    if (userCanSeeMessages())
        QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
    else
        printForUser(title, text);
}

// Looks both texts up by their source wording; the QString overload shows them as they are, for
// text that is already translated.
void showRunMessage(const char* title, const char* text)
{
    showRunMessage(tr(title), tr(text));
}

// An allocation failure ends the run with what was being done; by the time it is shown, the
// step's memory has been given back.
void showOutOfMemory(const char* doing)
{
    // The step is translated by itself and then replaces %1, so each value of `doing` has to read
    // on after "while", as in "while opening the progress window".
    showRunMessage(tr("Error"), tr("Not enough memory while %1").arg(tr(doing)));
}

// Something a finished run should still tell the user, without stopping a batch: one line
// on standard error, and the log.
void reportWarning(const QString& text)
{
    const QString title = tr("Warning");
    qCCritical(logCategoryAdobePlugin(), "%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    printForUser(title, text);
}

// Three codes each for RGB, CMYK, grayscale and Lab, because the host's answer may use any of
// them. A mode not listed here ends the run before any pixels are loaded.
constexpr DescriptorEnumID supportedModes[] = {
    enumRGBColor, enumRGBColorMode, enumRGB48,   enumCMYKColorMode, enumCMYK, enumCMYK64,
    enumGrayscale, enumGray16,      enumGrayscaleMode, enumLabColor, enumLab48, enumLabColorMode,
};

bool modeSupported(DescriptorEnumID mode)
{
    for (DescriptorEnumID m : supportedModes)
        if (m == mode)
            return true;
    return false;
}

// Names the host's current document by ordinal, so no document id is needed. If the second step
// fails, the reference already made stays with the caller's scope object; the caller must test the
// error before using it.
OSErr makeTargetDocumentReference(ScopedHostReference& reference)
{
    OSErr error = hostReferenceMake(reference.out());
    if (error == 0)
        error = hostReferencePutEnumerated(reference.get(), classDocument, typeOrdinal, enumTarget);
    return error;
}

// Processes pending events except user input.
void settle()
{
    // Excluded input is not lost: Qt keeps it queued, and a click made now is delivered by the
    // next call that accepts all events, such as the one in silentRun's wait loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The worker, stopped and waited for before it is destroyed, whatever ended the run.
struct WorkerDeleter {
    // Destroying a QThread that is still running aborts the program, so the cancel comes first and
    // wait() then blocks until the thread has finished. An exception thrown after startJob takes
    // this path too; after a normal end the worker is idle and is only deleted.
    void operator()(Vemra::ResizerFilterThread* worker) const
    {
        if (worker->isRunning()) {
            worker->setCancel();
            worker->wait();
        }
        delete worker;
    }
};
using WorkerPtr = std::unique_ptr<Vemra::ResizerFilterThread, WorkerDeleter>;

// `doing` follows the steps, for the message when memory runs out in one of them.
int32_t silentRun(ScriptParams& params, const char*& doing)
{
    const auto& log = logCategoryAdobePlugin();
    qCWarning(log, "UI.9");
    // Only string literals are assigned to `doing`, so the pointer is still valid in
    // executePlugin's handler, after the objects of this function have been destroyed.
    doing = "starting the neural-network runtime";
    // Built in this order, destroyed in the reverse: the worker goes (after it has stopped)
    // before the progress window and the job record it reads.
    auto job = std::make_unique<Vemra::DataUtils>();
    const QString title = QStringLiteral("%1 %2 v.%3").arg(vendorDisplayName(), productDisplayName(), productVersion())
                          + QStringLiteral(" (%1)").arg(QString::fromStdString(Vemra::NN::frameworkVersion()));
    doing = "opening the progress window";
    auto window = std::make_unique<VemraProgressWindow>(nullptr);
    window->setWindowTitle(title);
    qCWarning(log, "Progress window: %s", qUtf8Printable(window->windowTitle()));
    WorkerPtr worker(new Vemra::ResizerFilterThread());
    worker->progress().reset();
    QObject::connect(window.get(), &QDialog::finished, worker.get(), &Vemra::ResizerFilterThread::setCancel);

    window->setText(QObject::tr("Processing image"));
    window->setWindowFlags(window->windowFlags() | Qt::WindowTitleHint);
    window->setRange(0, 10000);
    window->setValue(0);
    window->show();
    settle();
    qCWarning(log, "UI.10");

    // Cancel is the assumed outcome: an early end returns it unless a refused block file or an
    // engine error has put another code here, and only a completed save sets 0. finish reads the
    // variable when it is called, so the code must be set before that.
    int32_t result = kPIUserCanceledErr;
    const auto finish = [&] {
        window->hide();
        return result;
    };

    // The time of each part of the road, for the log: load, engine, save.
    QElapsedTimer clock;
    // restart() returns the time since the last start and begins again, so the engine's share
    // starts where the load ends and includes the size computation. The save is whatever elapsed()
    // shows at the end.
    clock.start();
    qint64 loadMs = 0;
    qint64 engineMs = 0;
    // A block file the system refused is not the user's cancel: the user reads the folder, the
    // file and the reason, and the host learns that a file could not be written.
    const auto blockFileRefused = [&](const QString& what, const BlockFileProblem& problem) {
        showRunMessage(tr("Error"), what + QStringLiteral(": ") + QString::fromStdString(describeBlockFileProblem(problem)));
        result = isFullFolder(problem) ? kPIDiskFullErr : kPIWriteErr;
    };
    doing = "loading the image data from the host application";
    BlockFileProblem loadProblem;
    const int32_t loaded = loadFromHost(*job, &loadProblem);
    loadMs = clock.restart();
    if (loaded != 0) {
        qCWarning(log, "UI.11-err");
        // A recorded file problem comes first because it has its own text and error code. Without
        // one, 1 selects the message about channels and any other value the general one; both of
        // these return the cancel code.
        if (loadProblem.error != 0)
            blockFileRefused(tr("Error loading image data from host application"), loadProblem);
        else
            showRunMessage("Error", loaded == 1 ? "Please select all color channels,  except additional channels"
                                                : "Error loading image data from host application");
        return finish();
    }

    qCWarning(log, "UI.15");
    // A cancel that arrived during the load skips both the sizing and the start of the worker. The
    // flag is not reset in that case, so `ok` below is false and the cancel code is returned with
    // nothing saved.
    if (!worker->progress().isCanceled()) {
        qCWarning(log, "UI.15-set");
        job->sourcePlane = Vemra::DataStorage::PixelPlane(job->sourcePyramid);
        const ISize source = job->sourcePlane.size();
        // Only the width is taken from the parameters; the height follows from the scale, which
        // keeps the proportions. 50 percent of a source 1001 pixels wide is 500.5, rounded to 501;
        // the scale becomes 501 x 100 / 1001 = 50.04995, and a source height of 800 gives 400.4,
        // so 400. Working back from whole pixels keeps the scale in the request in step with its
        // size.
        const double d = params.unit == sizeUnitPercent
                             ? params.widthValue * source.width / 100.0
                             : unitToPixels(params.widthValue, params.unit, params.resolution);
        const double width = std::round(d);
        // A source without width gives scale 0 instead of a division by zero, and both output
        // sizes then come out as 0.
        params.scale = source.width > 0 ? width * 100.0 / source.width : 0.0;
        const double outWidth = std::round(source.width * params.scale / 100.0);
        const double outHeight = std::round(source.height * params.scale / 100.0);
        // Converting a double outside the range of int32_t is undefined behaviour. A value that is
        // not finite, or whose magnitude is 2e9 or more, therefore becomes 0; the bound lies just
        // under the type's limit of 2147483647. outputSizeRefusal judges the sizes before the
        // worker gets them.
        params.outputWidth = std::isfinite(outWidth) && std::abs(outWidth) < 2e9 ? int32_t(outWidth) : 0;
        params.outputHeight = std::isfinite(outHeight) && std::abs(outHeight) < 2e9 ? int32_t(outHeight) : 0;
        qCWarning(log, "sizeOut: ( %d x %d )", params.outputWidth, params.outputHeight);
        const std::string refusal =
            outputSizeRefusal(params.widthValue, params.unit, params.outputWidth, params.outputHeight);
        if (!refusal.empty()) {
            showRunMessage("Error", refusal.c_str());
            return finish();
        }

        Vemra::ResizeRequest request;
        request.outputWidth = params.outputWidth;
        request.outputHeight = params.outputHeight;
        request.scale = params.scale;
        request.denoise = params.denoise;
        request.model = params.model;
        request.sharpness = params.sharpness;
        worker->setParameters(job.get(), request);
        worker->progress().reset();
        // A thread the system refuses ends the run with the reason, through the error below.
        worker->startJob(QThread::InheritPriority);
        settle();
    }

    qCWarning(log, "UI.16");
    doing = "showing the progress of the run";
    // Events are served at least every 50 ms; the wait ends as soon as the worker does.
    while (!worker->wait(50)) {
        // The bar counts in ten-thousandths, so a progress of 0.25 shows as 2500.
        window->setValue(Vemra::roundHalfAwayToInt(10000.0 * worker->progress().value.load()));
        // Unlike settle, this lets user input through, so it is here that the user can close the
        // progress window and so cancel a running worker.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    settle();
    // The error text is tested before the cancel: an engine error present after a cancel is still
    // shown and returned as kPIInternalFailure.
    const bool ok = !worker->progress().isCanceled() && worker->errorText().isEmpty();
    qCWarning(log, "UI.17 - ok = %s", ok ? "true" : "false");
    if (!worker->errorText().isEmpty()) {
        // The engine failed: the user reads why, and the host learns that the run failed
        // rather than that someone cancelled it.
        showRunMessage(tr("Error"), worker->errorText());
        result = kPIInternalFailure;
        return finish();
    }
    if (!ok)
        return finish();

    engineMs = clock.restart();
    doing = "saving the image data back to the host application";
    // saveToHost is given only the job, so the engine's output has to be in the job's result
    // pyramid before the call.
    job->resultPyramid.assign(job->outputPlane);
    BlockFileProblem problem;
    if (saveToHost(*job, &problem) == 0) {
        result = 0;
        // The engine's notice waits for a successful save, since it is meant for a finished run;
        // after a failed save the user gets only the error.
        if (!worker->noticeText().isEmpty())
            reportWarning(worker->noticeText());
    } else if (problem.error != 0) {
        blockFileRefused(tr("Error saving image data back to host application"), problem);
    } else {
        showRunMessage("Error", "Error saving image data back to host application");
    }
    qCWarning(log, "UI.18 - ok = %s", result == 0 ? "true" : "false");
    qCWarning(log, "Run times: load %lld ms, engine %lld ms, save %lld ms", static_cast<long long>(loadMs),
              static_cast<long long>(engineMs), static_cast<long long>(clock.elapsed()));
    return finish();
}

// The product window on the host's document: the user sets the size, runs and applies; the
// chosen parameters go back into the action so that a recording replays them.
int32_t dialogRun(PIActionParameters* parameters, ScriptParams& params, bool parametersRead)
{
    const auto& log = logCategoryAdobePlugin();
    // The window receives the address of `result` and a reference to `document`. Both are declared
    // before it and so outlive it, even when an exception unwinds the function.
    int32_t result = 0;
    WindowDocument document;
    auto window = std::make_unique<PluginUI>(document, VemraApplication::instance()->settingsGroup(QString()), &result);
    qCWarning(log, "UI8.a");
    if (parametersRead) {
        window->applyParams(params);
        qCWarning(log, "UI8.b");
        settle();
    }
    // `result` can have changed through the window's pointer while the parameters were applied and
    // events served. If it is no longer 0, the window is not shown and the code goes back to the
    // host.
    if (result == 0) {
        qCWarning(log, "UI8.c");
        window->show();
        // create_application turns this setting off. It is on only around exec(), so that closing
        // the product window ends the event loop, and off again afterwards so that closing a later
        // window does not ask the application to quit.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        QCoreApplication::exec();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        qCWarning(log, "UI8.d");
        if (result == 0) {
            // Starting from a fresh record keeps values of the replayed action from surviving in
            // fields that readParams does not fill. `parameters` is not null here, because
            // runChecked opens the window only when it has them.
            params = ScriptParams();
            window->readParams(params);
            qCWarning(log, "UI8.e");
            WriteScriptParameters(parameters, params);
            qCWarning(log, "WriteScriptParameters(), dpiX = %d", params.resolution);
            qCWarning(log, "UI8.f");
        }
    }
    // Events still queued are served while the window exists; the reset after it then destroys the
    // window before `result` is returned.
    QCoreApplication::processEvents();
    qCWarning(log, "UI8.g");
    window.reset();
    return result;
}

int32_t runChecked(PIActionParameters* parameters, const char*& doing)
{
    const auto& log = logCategoryAdobePlugin();
    int32_t background = 0;
    // The error is left aside on purpose of the count: the function gives 0 whenever it fails, and
    // the sum below then rests on the layer count alone.
    getBackgroundLayerCount(background);
    int32_t layers = 0;
    if (const OSErr error = getDocumentLayerCount(layers); error != 0)
        return error;
    // The background is counted separately and added: a lone background gives 0 + 1 and passes,
    // while one layer above a background gives 1 + 1 = 2 and is refused.
    if (layers + background >= 2) {
        showRunMessage("Error", "You should use only one-layered documents");
        return kPIUserCanceledErr;
    }
    DescriptorEnumID mode = 0;
    int32_t depth = 0;
    if (const OSErr error = getDocumentModeAndDepth(mode, depth); error != 0)
        return error;
    if (!modeSupported(mode)) {
        showRunMessage("Error", "Please set one of these image modes: Grayscale, RGB Color ,CMYK Color or LAB Color");
        return kPIUserCanceledErr;
    }

    ScriptParams params;
    // A failed read does not stop the run. dialogRun then leaves applyParams out, while silentRun
    // works with the record as it stands: these defaults, overwritten by any fields read before
    // the failure.
    params.unit = sizeUnitPercent;
    const bool parametersRead =
        parameters && parameters->descriptor && ReadScriptParameters(parameters, params) == 0;
    if (parametersRead)
        qCWarning(log, "ReadScriptParameters(), dpiX = %d", params.resolution);
    qCWarning(log, "UI8");
    hostRunActive = true;
    // Any other play setting, or a call without action parameters, leads to the silent run.
    // dialogRun does not receive `doing`, so an allocation failure anywhere in it is reported as
    // "running the product window".
    if (parameters && parameters->playInfo == plugInDialogDisplay) {
        doing = "running the product window";
        return dialogRun(parameters, params, parametersRead);
    }
    return silentRun(params, doing);
}

} // namespace

// The reference names no single property, so the count is read from the descriptor the host
// returns for the document. Each step runs only while `error` is 0, so the caller gets the first
// failure, together with a count of 0.
OSErr getDocumentLayerCount(int32_t& count)
{
    count = 0;
    ScopedHostReference reference;
    OSErr error = makeTargetDocumentReference(reference);
    ScopedHostDescriptor result;
    if (error == 0)
        error = hostControlGet(result.out(), reference.get());
    if (error == 0)
        error = hostDescriptorGetInteger(result.get(), keyNumberOfLayers, &count);
    if (error != 0)
        count = 0;
    return error;
}

OSErr getBackgroundLayerCount(int32_t& count)
{
    count = 0;
    ScopedHostReference reference;
    OSErr error = hostReferenceMake(reference.out());
    // An action reference is built from the inside out: first the property that is wanted, then
    // the document that contains it. Swapping the two calls would ask for something else.
    if (error == 0)
        error = hostReferencePutProperty(reference.get(), classBackgroundLayer, keyBackground);
    if (error == 0)
        error = hostReferencePutEnumerated(reference.get(), classDocument, typeOrdinal, enumTarget);
    ScopedHostDescriptor result;
    if (error == 0)
        error = hostControlGet(result.out(), reference.get());
    if (error == 0)
        error = hostDescriptorGetInteger(result.get(), keyCount, &count);
    if (error != 0)
        count = 0;
    return error;
}

OSErr getDocumentModeAndDepth(DescriptorEnumID& mode, int32_t& depth)
{
    mode = 0;
    depth = 0;
    ScopedHostReference reference;
    OSErr error = makeTargetDocumentReference(reference);
    ScopedHostDescriptor result;
    if (error == 0)
        error = hostControlGet(result.out(), reference.get());
    // The host's enum type is received but not compared; modeSupported looks at the mode value
    // alone. After any error both outputs are 0, so a mode never comes back without its depth.
    DescriptorEnumTypeID type = typeColorSpace;
    if (error == 0)
        error = hostDescriptorGetEnumerated(result.get(), keyMode, &type, &mode);
    if (error == 0)
        error = hostDescriptorGetInteger(result.get(), keyDepth, &depth);
    if (error != 0) {
        mode = 0;
        depth = 0;
    }
    return error;
}

OSErr getDocumentTitle(std::string& title)
{
    title.clear();
    ScopedHostReference reference;
    OSErr error = makeTargetDocumentReference(reference);
    ScopedHostDescriptor result;
    if (error == 0)
        error = hostControlGet(result.out(), reference.get());
    uint32_t length = 0;
    if (error == 0)
        error = hostDescriptorGetStringLength(result.get(), keyTitle, &length);
    // The host's length leaves out the terminating zero; a length it cannot mean is refused
    // before any buffer is made for it.
    if (error == 0 && length >= (1u << 20))
        error = kPIParamErr;
    std::string buffer;
    if (error == 0) {
        // One byte more than the reported length makes room for the terminating zero: a title of 5
        // bytes gets a buffer of 6. Assigning through c_str() then leaves that zero out of the
        // title, which stays empty on any error.
        buffer.assign(size_t(length) + 1, '\0');
        error = hostDescriptorGetString(result.get(), keyTitle, buffer.data(), length + 1);
    }
    if (error == 0) {
        title.assign(buffer.c_str());
        qCWarning(logCategoryAdobePlugin(), "fnImageTitle(): retVal = '%s'", title.c_str());
    }
    return error;
}

// Clearing each row makes the next call acquire the suite anew. The record is then replaced by one
// with the basic suite only, so that nobody finds a pointer to a released suite there.
void releaseHostSuites()
{
    for (SuiteEntry& entry : suiteTable) {
        if (!entry.suite)
            continue;
        hostReleaseSuite(entry.name, entry.version);
        entry.suite = nullptr;
    }
    setCurrentHostSuites(HostSuites{currentHostSuites().basic});
}

// The host calls this from inside hostControlSuspendHistory, with the action parameters as
// procData. Exceptions are turned into result codes here because they must not travel through the
// host's own frames.
int32_t executePlugin(void* procData)
{
    const auto& log = logCategoryAdobePlugin();
    qCWarning(log, "EP S");
    create_application();
    qCWarning(log, "UI1");
    int32_t result = kPIInternalFailure;
    if (!QCoreApplication::instance()) {
        // Without an application object no window can be built: the run ends quietly.
        destroy_application();
        return kPIUserCanceledErr;
    }
    const char* doing = "starting the run";
    try {
        result = runChecked(static_cast<PIActionParameters*>(procData), doing);
    } catch (const std::bad_alloc&) {
        // The windows and the worker are gone by now, since runChecked has unwound, but the
        // application object still exists. The message box needs it, so destroy_application has to
        // stay after the handlers.
        showOutOfMemory(doing);
        result = kPIInternalFailure;
    } catch (const std::exception& e) {
        qCCritical(log, "Exception: %s", e.what());
        result = kPIInternalFailure;
    } catch (const char* text) {
        qCCritical(log, "Exception: %s", text);
        result = kPIInternalFailure;
    } catch (...) {
        qCWarning(log, "UI12");
        qCWarning(log, "Exception: Unknown");
        result = kPIInternalFailure;
    }
    destroy_application();
    return result;
}

extern "C" SPErr AutoPluginMain(const char* caller, const char* selector, void* message)
{
    auto* m = static_cast<PSActionsPlugInMessage*>(message);
    if (!m || !m->d.basic)
        return kPIInternalFailure;
    // hostAcquireSuite is given no basic suite, so this one must be published before the suites
    // are acquired. The second publication, after acquisition, passes on the pointers that the
    // table has gained.
    publishSuites(m->d.basic);
    if (!acquireHostSuites())
        return kPIInternalFailure;
    publishSuites(m->d.basic);

    SPErr result = 0;
    if (hostIsEqual(caller, kSPInterfaceCaller) && hostIsEqual(selector, "About")) {
        create_application();
        try {
            if (QCoreApplication::instance() && userCanSeeMessages())
                QMessageBox::about(nullptr, productDisplayName(),
                                   QStringLiteral("%1 %2").arg(productDisplayName(), productVersion()));
            result = 0;
        } catch (const std::exception& e) {
            qCCritical(logCategoryAdobePlugin(), "Exception: %s", e.what());
            result = 0;
        } catch (const char* text) {
            qCCritical(logCategoryAdobePlugin(), "Exception: %s", text);
            result = kPIInternalFailure;
        } catch (...) {
            result = kPIInternalFailure;
        }
        destroy_application();
    } else if (hostIsEqual(caller, kPSPhotoshopCaller) && hostIsEqual(selector, kPSDoIt)) {
        // The reference belongs to this branch, so its scope ends before releaseHostSuites gives
        // back the suite it was made with. Moving it out of the branch would reverse that order.
        ScopedHostReference reference;
        result = hostReferenceMake(reference.out());
        ASZString name = nullptr;
        if (result == 0)
            result = hostGetPluginName(m->d.self, &name);
        if (result == 0)
            result = hostReferencePutEnumerated(reference.get(), classDocument, typeOrdinal, enumTarget);
        if (result != 0) {
            if (name)
                hostZStringRelease(name);
            return result;
        }
        // executePlugin runs within this call, and the host groups its changes into one history
        // state under `name`. The string can therefore be released only after the call has
        // returned.
        result = hostControlSuspendHistory(reference.get(), executePlugin, m->actionParameters, name);
        hostZStringRelease(name);
    }
    // A caller or selector that matches neither branch also arrives here, with result 0: the
    // suites go back and the host sees no error.
    releaseHostSuites();
    return result;
}

void installAutomationEntry()
{
    // Only the function pointer is handed over; suites are acquired when that function is called,
    // not here.
    set_automation_entry(AutoPluginMain);
}
