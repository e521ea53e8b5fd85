// The machine's memory, which bounds what a replay may load.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct MachineMemory {
  std::uint64_t physicalBytes = 0;
  // Free memory and buffers: the cache that buffers hold gives way to a program that needs it.
  std::uint64_t availableBytes = 0;
};

// None when the system does not tell.
std::optional<MachineMemory> ReadMachineMemory();

}  // namespace platform
