// The end of an unattended verify: the machine is restarted when no other instance is counted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"

namespace disktest {

class RunEvents;

enum class RestartDecision {
  SoleInstance,          // no other instance counted: the restart is due
  OtherInstanceCounted,  // another instance is counted: no restart
  NoSemaphore,           // the instance posts could not be had: nothing is done
};

// How the restart step acts on its decision; each test carries the one its program gave it.
// tell, when set, hears every decision before anything is done about it; without
// requestRestart a due restart is only told.
struct RestartPolicy {
  bool requestRestart = true;
  std::function<void(RestartDecision)> tell;
};

// Probes the instance count in host's posts with an addition of its own, taken back at once.
// When this is the only counted instance (or none is counted) it enables the shutdown privilege
// (as host tells it) and requests a restart, whose refusal is not reported. Leaves the count as
// it found it. Boxes from the privilege step are told to events, the run's whose end takes the
// step, on the calling thread, which waits on them as events do. False when such a box was
// shown. The default policy requests the restart and tells nobody.
bool RestartIfSoleInstance(platform::Host& host, RunEvents& events,
                           const RestartPolicy& policy = {});

// Enables the shutdown privilege of the process: 0 when host says it may restart the machine,
// -2 when it may not, after a box with the system text told to events.
std::int32_t EnableShutdownPrivilege(platform::Host& host, RunEvents& events);

// Tells events a box without a caption of its own that shows an error's system text, and
// returns once it is answered.
void ShowSystemError(RunEvents& events, const std::string& text);

}  // namespace disktest
