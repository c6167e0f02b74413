#pragma once
// The entry of grandisor-app.
//
// The host plug-in starts the program with three arguments: the channel file, the
// channel log and the application log. GlueMain handles the diagnostic options first
// (status 0), shows the installation hint when the three arguments are absent (returns
// -1, status 255), sets up both logs, refuses a limit on the address space below what a run
// needs (1, with the reason on standard error), asks to be ended with its parent (the host),
// ignores SIGPIPE (a message to a standard error nobody reads is lost, the run goes on), and
// then runs the slave loop until the plug-in stops it (0), the host has gone (0, or 1
// when noticed during a wait) or a fatal channel error ends the process (15).
//
// Main thread only; called once.

int GlueMain(int argc, char** argv);
