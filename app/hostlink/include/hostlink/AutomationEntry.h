#pragma once
// The program's automation entry: every automation call that the host made on the host
// plug-in arrives here from the slave loop.
//
// "Do It" (caller "PS Photoshop") asks the host to run executePlugin inside a suspended
// history, so that the whole run is one history step of the document; "About" (caller "SP
// Interface") shows the About box; every other call succeeds and changes nothing.
//
// executePlugin creates the application object, checks the document (one layer, a mode the
// program takes), reads the script parameters, and runs either the dialog (the main window,
// refused until the program has one) or, when the host plays an action without its dialog,
// the silent run: a progress window, loading from the host, the enlargement worker, saving
// to the host. The application object is deleted before the call returns, on every path.
//
// Results for the host: 0 success; -128 (kPIUserCanceledErr) for a run that was cancelled or
// ended with a message to the user; 'fbar' (kPIInternalFailure) for an internal failure
// (missing SPBasic, a suite that cannot be acquired, an exception); a host error passed
// through. An allocation failure is 'fbar' too, with the message "Not enough memory while
// <the step of the run>" ("loading the image data from the host application", and the like).
//
// Messages to the user are critical message boxes; on a platform where the user cannot see
// them (Qt's offscreen and minimal platforms) they are written to standard error and the
// log instead of waiting for a click that cannot come.
//
// Main thread only: the slave loop, the host calls (under the host-call lock, nested inside
// SuspendHistory) and the run's widgets all live there.

#include "pluginapi/PIActions.h"
#include "pluginapi/SPBasic.h"

#include <cstdint>
#include <string>

extern "C" SPErr AutoPluginMain(const char* caller, const char* selector, void* message);

// The SuspendHistory callback; procData is the call's PIActionParameters.
int32_t executePlugin(void* procData);

// Set by every run before its dialog or silent branch and never cleared: the main window
// takes the document's resolution into its box on its first show once a run is active.
extern bool hostRunActive;

// The document checks, each through the host-call wrappers; the out values are 0 when the
// call fails.
OSErr getDocumentLayerCount(int32_t& count);
OSErr getBackgroundLayerCount(int32_t& count);
OSErr getDocumentModeAndDepth(DescriptorEnumID& mode, int32_t& depth);
// The title as UTF-8 bytes up to the first zero; empty when the call fails.
OSErr getDocumentTitle(std::string& title);

// Releases every suite the entry acquired (in table order) and clears it.
void releaseHostSuites();

// Installs AutoPluginMain as the slave loop's automation entry.
void installAutomationEntry();
