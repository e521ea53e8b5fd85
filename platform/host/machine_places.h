// Where a host finds what every process of the machine shares: the folders of the instance
// posts. Empty means the machine's own; a test names folders of its own.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct MachinePlaces {
  std::vector<std::string> postsFolders;  // empty: MachinePostsFolders()
};

}  // namespace platform
