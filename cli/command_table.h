// The commands of disktest-cli that run one worker.
#pragma once

#include <string_view>

#include "test_control.h"

namespace disktest::cli {

struct CommandEntry {
  std::string_view name;
  Worker worker;
};

// The entry for name, or null.
const CommandEntry* FindCommand(std::string_view name);

}  // namespace disktest::cli
