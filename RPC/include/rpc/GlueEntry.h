#pragma once
// The program's slave loop: after the hello it reads each message the plug-in leaves in
// the channel's pad, drives the GlueMachine with one event per message and hands
// automation calls to the program's automation entry, until the plug-in stops the
// channel or the host process ends.
//
// Everything here runs on the program's main thread, which also runs the automation
// entry and every host call it makes.
//
// Waiting: the hello must arrive within the hello limit (5000 ms; the environment
// variable GRANDISOR_HELLO_WAIT_MS, a positive number of milliseconds, replaces it and
// is meant for tests only). While the program is idle - after its answer to the hello
// and after the end of each call - it waits for the plug-in without a time-out; within
// a call the channel's reply time-out applies.
//
// How it fails: every exception that reaches the loop (the channel's, the protocol
// violations, "Unexpected message id = %d", "Error connecting to master", those the
// automation entry lets escape) ends the process in HostEmu: the text in the channel
// log after the product banner, the "RPC Error" alert (standard error; it never waits
// for the user unless a presenter is installed), then exit status 15.

#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIFilter.h"

#include <chrono>
#include <string>

// The automation entry the loop calls for M2S_Automation; none until the program's
// automation code installs itself. An automation call without one ends the program
// through HostEmu ("No automation entry in this program").
void set_automation_entry(PIAutomationEntryProc entry);
PIAutomationEntryProc automation_entry();

// The slave loop on the channel file at `channelPath`. Returns 0 when the plug-in
// stopped the channel, the machine ended or the host process has gone; never returns
// after a failure (HostEmu).
int work_as_slave(const std::string& channelPath);

// The hello, slave side: waits for M2S_Init, selects the filter entry it names and
// answers S2M_Inited with this process's id. False when no M2S_Init came within the
// limit, another message came, or the entry index is not 0 or 1.
bool connectToMaster();

// Wakes a plug-in that may still wait on the program.
void disconnectFromMaster();

// One automation call (the M2S_Automation record is in the pad).
void glueProcessAutomation();

// The fatal-error handler, called with the caught exception current.
[[noreturn]] void HostEmu();

std::chrono::milliseconds helloWaitLimit();

// One filter selector from 1 to 5 (the 600-byte selector record is in the pad): the local
// filter record is rebuilt, the Continue selector's rectangles loaded, the active filter entry
// called, the output rectangle saved after Start and Continue, the parameters a filter
// recorded during Start sent to the host, and the record's changes returned in S2M_Return.
// A Continue whose rectangles cannot be loaded does not reach the filter: it returns paramErr.
void glueProcessSelector(int16_t selector);
// The About selector (the 40-byte record is in the pad): the about record goes to the active
// filter entry, and its data word and result return in the 24-byte S2M_Return.
void glueProcessAbout();

// The two filter entries the hello can select (index 0 and 1). This program has no filter of
// its own yet (a filter run would open the product window, which does not exist): both
// answer every selector with kPIUserCanceledErr after the banner line
// "Filter selector %d: ..." and the "RPC Error" alert, and leave the data word alone.
void GlueEntryPoint(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);
void GlueEntryPoint2(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);
// What both placeholders do after their "Error at this point" line.
void refuseFilterSelector(int16_t selector, int16_t* result);

// Replaces filter entry `index` (0 or 1) before the hello selects one; null restores the
// placeholder. For programs that bring their own filter (tests, a future product filter).
void set_filter_entry(int index, PIFilterEntryProc entry);
