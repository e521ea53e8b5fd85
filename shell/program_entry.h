// Where the window program starts and ends.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/restart_step.h"
#include "core/run_record.h"
#include "core/unattended_cycle.h"
#include "platform/host.h"

namespace disktest::shell {

// Takes the command line, counts the instance, runs the window until it is closed and takes
// the count back. restart is how the restart step of the window's unattended verifies acts until
// the window is closed; after that it tells and requests nothing. An exception that escapes is
// shown, never passed on. Returns 0 once every worker of the window has returned; while one
// still runs, the process ends with 0 at once, the worker with it.
int ProgramEntry(int& argc, char** argv, RestartPolicy restart = {});

// Runs steps. An exception that escapes them is shown by ShowException; one that is not a
// standard exception is shown as one with an empty message. Nothing escapes.
void RunShowingExceptions(const std::function<void()>& steps);

// The application's standard display of an exception: a box with the message that waits for
// OK. Before the application object exists, a line on stderr.
void ShowException(const QString& message);

// Installs the window's message boxes, creates the main window (which runs its FormCreate),
// shows it and runs the event loop until it is closed. Boxes still open are closed at the end.
// The window's tests run on host and in cycle, whose size the window takes from the command
// line.
void RunMainWindow(RunRecord& state, std::shared_ptr<platform::Host> host,
                   CycleSettings cycle = {});

}  // namespace disktest::shell
