// A tiny automation plug-in for grandisor-host's tests. It does what the real plug-in asks
// of the host, through the suites only: reads the target document's properties, puts and
// gets descriptor keys, runs its work inside SuspendHistory (playing 'ImgS' and the block
// filter's event), and hands a descriptor back as a recorded action would hold it.
//
// Controls, in the "Do It" descriptor (all optional):
//   'kVSx' float   percent: play 'ImgS' with width and height scaled by it, and 'kVSD'
//                  integer as the resolution
//   'tsFl' integer play the block filter's event with 'kVCd' 1, 'kVTf' "test-path" and
//                  'tsOp' = this value; its result's 'tsSm' and 'kVIM' are handed back
//   'tsRt' integer the history step's result (after the events above); "Do It" returns
//                  what SuspendHistory returned
//   'tsRs' integer the result of "Do It" when the step succeeded
// "Reload" returns the number in the environment variable GRANDISOR_TEST_RELOAD_RESULT, 0
// when it is unset.
// Handed back (always, replacing the action's descriptor): 'NmbL', 'Md  ', 'Dpth', 'Ttl ',
// 'Cnt ' as Get answered them, 'tsGl' whether the globals of "Reload" came back, 'tsQt' the
// QT_QPA_PLATFORM seen, 'tsIn' whether a descriptor came in, 'tsPi' the play option,
// 'tsRd' a float and 'tsSt' a string that went through a put and a get, and the filter's
// answers.

#include "pluginapi/ASZString.h"
#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIHostTerms.h"
#include "pluginapi/PIUIHooks.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int globalsMarker;

struct Suites {
    SPBasicSuite* basic = nullptr;
    const PSActionDescriptorProcs* desc = nullptr;
    const PSActionReferenceProcs* ref = nullptr;
    const PSActionControlProcs* control = nullptr;
    const PSHandleSuite2* handles = nullptr;
    const PSUIHooksSuite1* uiHooks = nullptr;
    const ASZStringSuite1* zstrings = nullptr;

    template <class T>
    bool get(const char* name, int32_t version, const T*& out)
    {
        const void* suite = nullptr;
        if (basic->AcquireSuite(name, version, &suite) != kSPNoError)
            return false;
        out = static_cast<const T*>(suite);
        return true;
    }

    bool acquire(SPBasicSuite* b)
    {
        basic = b;
        return get(kPSActionDescriptorSuiteName, 2, desc) && get(kPSActionReferenceSuiteName, 2, ref)
               && get(kPSActionControlSuiteName, 2, control) && get(kPSHandleSuiteName, 2, handles)
               && get(kPSUIHooksSuiteName, 1, uiHooks) && get(kASZStringSuiteName, 1, zstrings);
    }

    void release()
    {
        if (desc) basic->ReleaseSuite(kPSActionDescriptorSuiteName, 2);
        if (ref) basic->ReleaseSuite(kPSActionReferenceSuiteName, 2);
        if (control) basic->ReleaseSuite(kPSActionControlSuiteName, 2);
        if (handles) basic->ReleaseSuite(kPSHandleSuiteName, 2);
        if (uiHooks) basic->ReleaseSuite(kPSUIHooksSuiteName, 1);
        if (zstrings) basic->ReleaseSuite(kASZStringSuiteName, 1);
    }
};

struct Step {
    Suites* s;
    PIActionDescriptor in;  // may be null
    PIActionDescriptor out; // what is handed back
    int32_t width;
    int32_t height;
};

bool getInteger(const Suites& s, PIActionDescriptor d, DescriptorKeyID key, int32_t& value)
{
    PIBoolean has = 0;
    return d && s.desc->HasKey(d, key, &has) == kPINoErr && has && s.desc->GetInteger(d, key, &value) == kPINoErr;
}

int32_t runStep(void* data)
{
    Step& step = *static_cast<Step*>(data);
    const Suites& s = *step.s;

    double percent = 0;
    PIBoolean has = 0;
    if (step.in && s.desc->HasKey(step.in, keyScaleX, &has) == kPINoErr && has
        && s.desc->GetFloat(step.in, keyScaleX, &percent) == kPINoErr) {
        int32_t dpi = 72;
        getInteger(s, step.in, keyResolutionDPI, dpi);
        PIActionDescriptor size = nullptr;
        s.desc->Make(&size);
        s.desc->PutUnitFloat(size, keyWidth, unitPixels, double(step.width) * percent / 100.0);
        s.desc->PutUnitFloat(size, keyHeight, unitPixels, double(step.height) * percent / 100.0);
        s.desc->PutUnitFloat(size, keyResolution, unitDensity, double(dpi));
        s.desc->PutBoolean(size, keyConstrainProportions, 0);
        s.desc->PutEnumerated(size, keyInterpolation, typeInterpolation, enumNearestNeighbor);
        PIActionDescriptor result = nullptr;
        const OSErr err = s.control->Play(&result, eventImageSize, size, plugInDialogDontDisplay);
        s.desc->Free(size);
        if (result)
            s.desc->Free(result);
        if (err != kPINoErr)
            return err;
    }

    int32_t filterOp = 0;
    if (getInteger(s, step.in, PI_CODE('t', 's', 'F', 'l'), filterOp)) {
        DescriptorTypeID event = 0;
        if (s.control->StringIDToTypeID(kGrandisorBlockFilterEventID, &event) != kPINoErr)
            return kPIInternalFailure;
        PIActionDescriptor parameters = nullptr;
        s.desc->Make(&parameters);
        s.desc->PutInteger(parameters, keyBlockCommand, kBlockCommandWrite);
        s.desc->PutString(parameters, keyBlockFilePath, "test-path");
        s.desc->PutInteger(parameters, PI_CODE('t', 's', 'O', 'p'), filterOp);
        PIActionDescriptor result = nullptr;
        const OSErr err = s.control->Play(&result, event, parameters, plugInDialogSilent);
        s.desc->Free(parameters);
        double sum = 0;
        int32_t value = 0;
        if (result && s.desc->GetFloat(result, PI_CODE('t', 's', 'S', 'm'), &sum) == kPINoErr)
            s.desc->PutFloat(step.out, PI_CODE('t', 's', 'S', 'm'), sum);
        if (getInteger(s, result, keyBlockFilterError, value))
            s.desc->PutInteger(step.out, keyBlockFilterError, value);
        if (result)
            s.desc->Free(result);
        if (err != kPINoErr)
            return err;
    }

    int32_t stepResult = 0;
    getInteger(s, step.in, PI_CODE('t', 's', 'R', 't'), stepResult);
    return stepResult;
}

int32_t doIt(PSActionsPlugInMessage* message, Suites& s)
{
    PIActionParameters* parameters = message->actionParameters;
    if (!parameters)
        return kSPBadParameterError;
    PIActionDescriptor in = parameters->descriptor;

    PIActionDescriptor out = nullptr;
    if (s.desc->Make(&out) != kPINoErr)
        return kPIInternalFailure;
    s.desc->PutBoolean(out, PI_CODE('t', 's', 'I', 'n'), in != nullptr);
    s.desc->PutInteger(out, PI_CODE('t', 's', 'P', 'i'), parameters->playInfo);
    s.desc->PutBoolean(out, PI_CODE('t', 's', 'G', 'l'), message->d.globals == &globalsMarker);
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    s.desc->PutString(out, PI_CODE('t', 's', 'Q', 't'), qpa ? qpa : "");

    // Put and get back through the host.
    double roundTrip = 0;
    s.desc->PutFloat(out, PI_CODE('t', 's', 'R', 'd'), 0.1);
    s.desc->GetFloat(out, PI_CODE('t', 's', 'R', 'd'), &roundTrip);
    s.desc->PutFloat(out, PI_CODE('t', 's', 'R', 'd'), roundTrip * 10);
    s.desc->PutString(out, PI_CODE('t', 's', 'S', 't'), "G\xc3\xa4ste");
    uint32_t length = 0;
    s.desc->GetStringLength(out, PI_CODE('t', 's', 'S', 't'), &length);
    std::string text(length + 1, '\0');
    s.desc->GetString(out, PI_CODE('t', 's', 'S', 't'), text.data(), length + 1);
    s.desc->PutString(out, PI_CODE('t', 's', 'S', 't'), (text.c_str() + std::string("!")).c_str());

    // The document, as the real plug-in checks it.
    PIActionReference document = nullptr;
    s.ref->Make(&document);
    s.ref->PutEnumerated(document, classDocument, typeOrdinal, enumTarget);
    PIActionDescriptor properties = nullptr;
    OSErr err = s.control->Get(&properties, document);
    int32_t width = 0, height = 0;
    if (err == kPINoErr) {
        int32_t layers = -1, depth = -1;
        DescriptorEnumTypeID modeType = typeColorSpace;
        DescriptorEnumID mode = 0;
        s.desc->GetInteger(properties, keyNumberOfLayers, &layers);
        s.desc->GetEnumerated(properties, keyMode, &modeType, &mode);
        s.desc->GetInteger(properties, keyDepth, &depth);
        uint32_t titleLength = 0;
        s.desc->GetStringLength(properties, keyTitle, &titleLength);
        std::string title(titleLength + 1, '\0');
        s.desc->GetString(properties, keyTitle, title.data(), titleLength + 1);
        DescriptorUnitID unit = 0;
        double w = 0, h = 0;
        s.desc->GetUnitFloat(properties, keyWidth, &unit, &w);
        s.desc->GetUnitFloat(properties, keyHeight, &unit, &h);
        width = int32_t(w);
        height = int32_t(h);
        s.desc->PutInteger(out, keyNumberOfLayers, layers);
        s.desc->PutEnumerated(out, keyMode, modeType, mode);
        s.desc->PutInteger(out, keyDepth, depth);
        s.desc->PutString(out, keyTitle, title.c_str());
        s.desc->Free(properties);
    }
    PIActionReference background = nullptr;
    s.ref->Make(&background);
    s.ref->PutProperty(background, classBackgroundLayer, keyBackground);
    s.ref->PutEnumerated(background, classDocument, typeOrdinal, enumTarget);
    PIActionDescriptor count = nullptr;
    if (s.control->Get(&count, background) == kPINoErr) {
        int32_t n = -1;
        s.desc->GetInteger(count, keyCount, &n);
        s.desc->PutInteger(out, keyCount, n);
        s.desc->Free(count);
    }
    s.ref->Free(background);

    int32_t result = err;
    if (err == kPINoErr) {
        ASZString name = nullptr;
        s.uiHooks->GetPluginName(message->d.self, &name);
        Step step{&s, in, out, width, height};
        const OSErr stepErr = s.control->SuspendHistory(document, runStep, &step, name);
        if (name)
            s.zstrings->Release(name);
        // Like the real plug-in: the result is SuspendHistory's.
        result = stepErr;
        if (stepErr == kPINoErr)
            getInteger(s, in, PI_CODE('t', 's', 'R', 's'), result);
    }
    s.ref->Free(document);

    // Hand the new descriptor back, as a recorded action keeps it.
    if (in)
        s.desc->Free(in);
    parameters->descriptor = out;
    parameters->recordInfo = 0;
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) SPErr AUTOMATION_ENTRY(const char* caller, const char* selector,
                                                                         void* data)
{
    auto* message = static_cast<PSActionsPlugInMessage*>(data);
    if (!message || message->d.SPCheck != kSPValidSPMessageData || !message->d.basic)
        return kPIInternalFailure;
    if (std::strcmp(selector, kSPAccessReloadSelector) == 0) {
        message->d.globals = &globalsMarker;
        const char* result = std::getenv("GRANDISOR_TEST_RELOAD_RESULT");
        return result ? SPErr(std::atoi(result)) : kSPNoError;
    }
    if (std::strcmp(caller, kPSPhotoshopCaller) != 0 || std::strcmp(selector, kPSDoIt) != 0)
        return kSPNoError;
    Suites suites;
    int32_t result = kPIInternalFailure;
    if (suites.acquire(message->d.basic))
        result = doIt(message, suites);
    suites.release();
    return result;
}
