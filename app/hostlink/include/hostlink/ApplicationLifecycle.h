#pragma once
// The application object's life around each run, and the fatal alert.
//
// Each run creates the program's application object (VemraApplication) at its start and
// deletes it at its end, so one child process may hold many in turn. A task that may still
// use the application object after the run has handed out its work (the neural layer's
// start-up, the quick preview) holds an ApplicationUse for as long as it runs:
// destroy_application first waits until no use is held and the global thread pool is idle,
// processing the main thread's events meanwhile (so that a task waiting on the GUI thread
// can finish), and only then deletes the object. The wait has no limit: a task that never
// ends keeps the run from ending, which is safer than deleting the object under it.
//
// Messages go to "lib.adobeplugin". Main thread only, except ApplicationUse, which may be
// copied and destroyed on any thread.

#include <string>
#include <string_view>

// Creates the application object for one run: VemraApplication's default form, quitting on
// the last closed window off. The first run also gives the process-wide profile manager its
// setup: the application's settings group "Profiles" and the X11 display profiles. When the object is missing afterwards: the fatal alert
// "Application constructor failed". On any failure: the critical line and the fatal alert
// "Exception during Application initialization". Never throws; the caller finds out
// through QCoreApplication::instance(). An application object that still exists is kept
// (Qt allows only one).
void create_application();

// Waits for the tasks (above), then deletes the application object, if any. Debug lines
// "HU.Q1", "HU.Q2", "HU.Q3", "HU.QE"; a failure is logged ("HU.Q4a" / "HU.Q4b" and a critical
// line) and alerted ("Exception during Application cleanup"). Never throws.
void destroy_application();

// The alert "RPC Error" with the UTF-8 text as its message (see platform/Alert.h: it does
// not wait for the user unless the program installed a presenter that does).
void showFatalAlert(const std::string& text);

// Whether a user can see a window of this process: a Qt application with widgets on a
// platform that draws to a screen (not "offscreen" or "minimal").
bool userCanSeeMessages();

// The program's alert presenter (platform/Alert.h), installed by its entry: a critical line
// in the log and, on the main thread when a user can see it, a critical message box that
// waits for the user. Elsewhere it never blocks.
void presentAlert(std::string_view title, std::string_view text);

// One use of the application object by a task that runs beside the main thread. Copying
// makes another use; every copy ends its use when destroyed.
class ApplicationUse {
public:
    ApplicationUse();
    ApplicationUse(const ApplicationUse&);
    ApplicationUse& operator=(const ApplicationUse&) = default;
    ~ApplicationUse();
};

// Uses held now.
int applicationUseCount();
