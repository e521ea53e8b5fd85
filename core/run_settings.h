// What one test runs with: read from the window when it is prepared, then its worker's own, so
// a new test may be prepared while an old worker still finishes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/unattended_cycle.h"
#include "platform/win_types.h"

namespace disktest {

// The longest target path read from File_cbox; a longer one is cut.
inline constexpr std::size_t TargetPathMax = 255;

struct RunSettings {
  std::int32_t BlockSize = 0;
  std::int32_t RandomRequestSize = 0;
  win::DWORD OpenFlags = 0;
  std::uint32_t ValueIncrement = 0;
  // File_cbox's text: the target of the random read and trace replay tests.
  std::string TargetPath;
  CycleSettings Cycle;
};

}  // namespace disktest
