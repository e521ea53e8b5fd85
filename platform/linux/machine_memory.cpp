/*
 * Asks the kernel for total and free-plus-buffer memory, scaled by mem_unit to bytes; nullopt when
 * the call fails.
 */
#include "platform/machine_memory.h"

#include <sys/sysinfo.h>

namespace platform {

std::optional<MachineMemory> ReadMachineMemory() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return std::nullopt;
  const std::uint64_t unit = info.mem_unit;
  return MachineMemory{info.totalram * unit, (info.freeram + info.bufferram) * unit};
}

}  // namespace platform
