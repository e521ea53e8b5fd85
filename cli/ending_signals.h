// The signals that end disktest-cli's test. SIGINT (Ctrl-C), SIGTERM and SIGHUP press Stop, so
// the verdict, the JSON and the picture are still written, and withdraw the cycle's restart
// step; a second Ctrl-C or SIGTERM leaves at once. SIGPIPE is ignored: a closed stdout loses
// only its lines.
#pragma once

#include <signal.h>

#include <atomic>
#include <memory>
#include <string>

namespace disktest::cli {

// Installs the handlers; once per process, before the first test starts.
void InstallEndingSignalHandlers();

// The first ending signal that came, 0 before one.
int EndingSignal();

// "SIGINT", "SIGTERM", ...: how the notes name a signal.
std::string SignalName(int signal);

// The exit status after an ending signal: 128 + its number, as the shell gives (130 for Ctrl-C).
constexpr int ExitStatusAfterSignal(int signal) { return 128 + signal; }

// Holds the ending signals back from the threads started while it lives, so that they always
// reach the main thread: a worker stuck in a read inside the kernel would never run a handler.
class EndingSignalsHeldBack {
 public:
  EndingSignalsHeldBack();
  ~EndingSignalsHeldBack();
  EndingSignalsHeldBack(const EndingSignalsHeldBack&) = delete;
  EndingSignalsHeldBack& operator=(const EndingSignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
};

// The ending signal held back and waiting, taken so that it is not delivered; 0 when none is.
// Peeking leaves it waiting. Once one is taken, both give it from then on: every thread that
// held the signals back hears the one signal; so do they one that a handler heard.
int PendingEndingSignal();
int TakePendingEndingSignal();

// Holds true from the first ending signal on (set in the handler, so no restart can slip in
// between the signal and the Stop): the cycle's restart step is withdrawn then.
std::shared_ptr<const std::atomic<bool>> RestartWithdrawnBySignal();

}  // namespace disktest::cli
