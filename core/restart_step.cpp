#include "core/restart_step.h"

#include <variant>

#include "core/instance_count.h"
#include "core/run_events.h"
#include "platform/error_texts.h"
#include "platform/machine_restart.h"

namespace disktest {
namespace {

using platform::InstancePosts;

void Tell(const RestartPolicy& policy, RestartDecision decision) {
  if (policy.tell) policy.tell(decision);
}

// Probes the count with a post of its own, taken back with the posts before anyone hears of it.
RestartDecision ProbeInstances(platform::Host& host) {
  // Where no instance holds a post this makes one, for this instance.
  platform::PostsOpening opening =
      InstancePosts::Open(host.InstancePostsFolders(), InstancePostsName, InstanceCountMaximum, 1);
  auto* posts = std::get_if<InstancePosts>(&opening);
  if (posts == nullptr) return RestartDecision::NoSemaphore;
  if (!std::holds_alternative<std::int32_t>(posts->Post())) {
    return RestartDecision::OtherInstanceCounted;
  }
  posts->TakeBack();
  return RestartDecision::SoleInstance;
}

}  // namespace

bool RestartIfSoleInstance(platform::Host& host, RunEvents& events, const RestartPolicy& policy) {
  const RestartDecision decision = ProbeInstances(host);
  Tell(policy, decision);
  if (decision != RestartDecision::SoleInstance || !policy.requestRestart) return true;
  const bool privileged = EnableShutdownPrivilege(host, events) == 0;
  // A refusal is not reported: the privilege step has shown why.
  static_cast<void>(platform::RequestRestart());
  return privileged;
}

std::int32_t EnableShutdownPrivilege(platform::Host& host, RunEvents& events) {
  if (host.MayRestartMachine()) return 0;
  ShowSystemError(events, platform::ErrorText(
                              platform::RestartError{platform::RestartError::Kind::NotPermitted}));
  return -2;
}

void ShowSystemError(RunEvents& events, const std::string& text) {
  events.ShowBox({"", text});
}

}  // namespace disktest
