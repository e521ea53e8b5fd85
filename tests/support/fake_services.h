// Real Linux services that can lie: fail chosen reads or writes, report a chosen free space or
// geometry, and run a clock of the test's own. Installed for the lifetime of the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/linux/linux_services.h"
#include "platform/services.h"

namespace disktest::testing {

class FakeServices : public linux_host::LinuxServices {
 public:
  FakeServices();
  ~FakeServices() override;

  // The n-th write (from 1) fails with the given code; 0 fails none.
  std::atomic<int> failWriteNumber{0};
  // The n-th read (from 1) fails; 0 fails none.
  std::atomic<int> failReadNumber{0};
  // The n-th read (from 1) and every later one fail; 0 fails none.
  std::atomic<int> failReadsFrom{0};
  win::DWORD failCode = win::ERROR_IO_DEVICE;
  // Free bytes to report, or the real ones.
  std::optional<std::uint64_t> freeBytes;
  std::optional<std::uint64_t> totalBytes;
  bool failFreeSpace = false;
  // The geometry to report for any handle, or the real answer.
  std::optional<win::DISK_GEOMETRY> geometry;
  bool failGeometry = false;
  // GetFileSizeEx fails for every handle.
  bool failFileSize = false;
  // What dropping a file's cached pages gives, or the real answer.
  std::optional<win::CachedPages> cachedPages;
  // When set, the tick comes from here.
  std::function<win::DWORD()> tick;
  bool shutdownCapability = true;

  // Every read's position and length, in order.
  struct ReadCall {
    std::int64_t position;
    win::DWORD length;
  };
  std::vector<ReadCall> Reads() const;
  int Writes() const { return writes_.load(); }
  // How many times a file position was set.
  int Seeks() const { return seeks_.load(); }

  win::BOOL ReadFile(win::HANDLE file, void* buffer, win::DWORD toRead, win::DWORD* read) override;
  win::BOOL WriteFile(win::HANDLE file, const void* buffer, win::DWORD toWrite,
                 win::DWORD* written) override;
  win::BOOL GetDiskFreeSpaceEx(const char* directory, win::ULARGE_INTEGER* freeToCaller,
                          win::ULARGE_INTEGER* total, win::ULARGE_INTEGER* totalFree) override;
  win::BOOL DeviceIoControl(win::HANDLE device, win::DWORD code, void* in, win::DWORD inSize,
                       void* out, win::DWORD outSize, win::DWORD* returned) override;
  win::BOOL SetFilePointerEx(win::HANDLE file, win::LARGE_INTEGER distance,
                             win::LARGE_INTEGER* newPosition, win::DWORD method) override;
  win::BOOL GetFileSizeEx(win::HANDLE file, win::LARGE_INTEGER* size) override;
  win::DWORD GetTickCount() override;
  win::CachedPages DropCachedPages(win::HANDLE file) override {
    return cachedPages ? *cachedPages : LinuxServices::DropCachedPages(file);
  }
  bool HoldsShutdownCapability() override { return shutdownCapability; }

 private:
  win::ScopedServices installed_;
  std::atomic<int> writes_{0};
  std::atomic<int> reads_{0};
  std::atomic<int> seeks_{0};
  mutable std::mutex mutex_;
  std::vector<ReadCall> readCalls_;
};

}  // namespace disktest::testing
