// One instance of the tool as far as the instance count goes, in a process of its own. It
// answers one line to each line of its standard input:
//   count    CountInstance: "accepted", "refused" or "none"
//   restart  the restart step with the stand-in: "sole", "other" or "none"
// At "exit" or the end of its input it takes its count back and ends. argv[1] is the folder
// of the posts.
#include <iostream>
#include <string>

#include "core/instance_count.h"
#include "core/restart_step.h"
#include "core/run_events.h"
#include "platform/linux/linux_host.h"

namespace {

// The restart step's boxes on stderr, answered at once; it tells nothing else.
class BoxesOnStderr : public disktest::RunEvents {
 public:
  void Starting() override {}
  void SizeMeasured(std::int64_t) override {}
  void ProgressMade(const disktest::ProgressReport&) override {}
  void BlockDamaged(const disktest::DamagedBlock&) override {}
  void Failed(const disktest::RunFailure&) override {}
  void ShowBox(const disktest::RunBox& box) override { std::cerr << box.text << std::endl; }
  void Finished(disktest::RunStateCode) override {}
};

const char* DecisionName(disktest::RestartDecision decision) {
  switch (decision) {
    case disktest::RestartDecision::SoleInstance: return "sole";
    case disktest::RestartDecision::OtherInstanceCounted: return "other";
    case disktest::RestartDecision::NoSemaphore: return "none";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: semaphore_holder FOLDER\n";
    return 2;
  }
  linux_host::LinuxHost host({.postsFolders = {argv[1]}});
  // Taken back as it goes, at "exit" or the end of the input.
  disktest::InstanceCount count;
  std::string command;
  while (std::getline(std::cin, command) && command != "exit") {
    if (command == "count") {
      count = disktest::CountInstance(host);
      std::cout << (!count.posts ? "none" : count.accepted ? "accepted" : "refused")
                << std::endl;
    } else if (command == "restart") {
      std::string answer = "?";
      BoxesOnStderr boxes;
      disktest::RestartIfSoleInstance(host, boxes,
                                      {true, [&answer](disktest::RestartDecision decision) {
                                         answer = DecisionName(decision);
                                       }});
      std::cout << answer << std::endl;
    } else {
      std::cout << "unknown" << std::endl;
    }
  }
  return 0;
}
