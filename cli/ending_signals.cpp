#include "cli/ending_signals.h"

#include <unistd.h>

#include <cstring>

namespace disktest::cli {
namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler, so plain lock-free atomics with static storage.
std::atomic<int> firstSignal{0};
std::atomic<bool> restartWithdrawn{false};
// The ending signal taken from the pending ones, so that every probe side by side hears it.
std::atomic<int> takenSignal{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnEndingSignal(int signal) {
  restartWithdrawn.store(true);
  int none = 0;
  // A closing terminal's hang-up often comes twice (from the kernel and from the shell): only a
  // second Ctrl-C or SIGTERM is somebody who will not wait.
  if (!firstSignal.compare_exchange_strong(none, signal) && signal != SIGHUP) {
    ::_exit(ExitStatusAfterSignal(signal));
  }
}

// The signal taken from the pending ones, else the one a handler heard; 0 before either.
int HeardEndingSignal() {
  const int taken = takenSignal.load();
  return taken != 0 ? taken : firstSignal.load();
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : endingSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void InstallEndingSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : endingSignals) ::sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

int EndingSignal() { return firstSignal.load(); }

std::string SignalName(int signal) {
  const char* const name = ::sigabbrev_np(signal);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

EndingSignalsHeldBack::EndingSignalsHeldBack() {
  const sigset_t set = EndingSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsHeldBack::~EndingSignalsHeldBack() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int PendingEndingSignal() {
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  for (const int signal : endingSignals) {
    if (sigismember(&pending, signal) == 1) return signal;
  }
  return HeardEndingSignal();
}

int TakePendingEndingSignal() {
  const sigset_t set = EndingSignalSet();
  const timespec now{};
  const int signal = ::sigtimedwait(&set, nullptr, &now);
  int none = 0;
  if (signal > 0) takenSignal.compare_exchange_strong(none, signal);
  return HeardEndingSignal();
}

std::shared_ptr<const std::atomic<bool>> RestartWithdrawnBySignal() {
  // No owner: the flag lives as long as the process.
  return {std::shared_ptr<const std::atomic<bool>>(), &restartWithdrawn};
}

}  // namespace disktest::cli
