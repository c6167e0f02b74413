#pragma once
// The block filter's alert. The host process has no window of ours, so an alert goes to the
// system log and to standard error and never waits for anyone.

void alert(const char* message, const char* informative);
