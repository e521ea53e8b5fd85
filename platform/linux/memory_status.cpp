// The machine's memory figures.
#include <sys/sysinfo.h>

#include <cerrno>

#include "platform/linux/last_error.h"
#include "platform/win_api.h"

namespace win {

using linux_host::FailWithErrno;
using linux_host::FailWith;

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return FailWithErrno(errno);
  const std::uint64_t unit = info.mem_unit;
  const std::uint64_t total = info.totalram * unit;
  // Buffers count as available, as the cache they hold gives way to a program that needs them.
  const std::uint64_t available = (info.freeram + info.bufferram) * unit;
  *status = MEMORYSTATUSEX{};
  const std::uint64_t inUse = available > total ? 0 : total - available;
  status->dwMemoryLoad = total == 0 ? 0 : static_cast<DWORD>(inUse * 100 / total);
  status->ullTotalPhys = total;
  status->ullAvailPhys = available;
  status->ullTotalPageFile = total + info.totalswap * unit;
  status->ullAvailPageFile = available + info.freeswap * unit;
  return TRUE;
}

}  // namespace win
