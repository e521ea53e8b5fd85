// A real Linux host that can lie: fail chosen reads or writes, report a chosen free space, size
// or geometry, and run a clock of the test's own. A run uses it when its settings hand it over;
// only that run sees its lies. Made with std::make_shared: its files keep it alive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/linux_host.h"

namespace disktest::testing {

class FakeHost : public linux_host::LinuxHost, public std::enable_shared_from_this<FakeHost> {
 public:
  // The machine's own places where places leaves them empty.
  explicit FakeHost(platform::MachinePlaces places = {}) : LinuxHost(std::move(places)) {}

  // The n-th write (from 1) fails with failError; 0 fails none.
  std::atomic<int> failWriteNumber{0};
  // The n-th read (from 1) fails with failError, having got nothing; 0 fails none.
  std::atomic<int> failReadNumber{0};
  // The n-th read (from 1) and every later one fail; 0 fails none.
  std::atomic<int> failReadsFrom{0};
  platform::SystemError failError{platform::ErrorKind::IoDeviceError};
  // Space to report, or the real one.
  std::optional<std::uint64_t> freeBytes;
  std::optional<std::uint64_t> totalBytes;
  bool failFreeSpace = false;  // PathNotFound
  // The geometry to report for any file, or the real answer.
  std::optional<platform::DiskGeometry> geometry;
  bool failGeometry = false;  // NotForThisObject
  // Every file's size fails (NotForThisObject).
  bool failFileSize = false;
  // What dropping a file's cached pages gives, or the real answer.
  std::optional<platform::CachedPages> cachedPages;
  // When set, the tick comes from here.
  std::function<std::uint32_t()> tick;
  bool shutdownCapability = true;

  // Every read's position and length, in order.
  struct ReadCall {
    std::int64_t position;
    std::size_t length;
  };
  std::vector<ReadCall> Reads() const;
  int Writes() const { return writes_.load(); }

  platform::Result<platform::File> OpenCheckFile(const std::string& path,
                                                 platform::CheckFileOpening how,
                                                 const platform::OpenOptions& options) override;
  platform::Result<platform::File> OpenTraceLog(const std::string& path) override;
  platform::Result<platform::File> OpenTarget(const std::string& name,
                                              const platform::OpenOptions& options) override;
  platform::Result<platform::File, platform::DeviceRefusal> OpenDevice(
      const std::string& name, const platform::DeviceOpening& opening) override;
  platform::Result<platform::FolderSpace> SpaceOf(const std::string& folder) override;
  std::uint32_t Tick() override;
  bool MayRestartMachine() override { return shutdownCapability; }

  // Called before each read or write of a file of this host with its number (from 1).
  virtual void ReadBegins(int) {}
  virtual void WriteBegins(int) {}

 private:
  class FakeFile;
  friend class FakeFile;
  platform::Result<platform::File> Wrapped(platform::Result<platform::File> opened);
  // The fault, if any, that the next read meets; records the read.
  std::optional<platform::SystemError> NextRead(std::int64_t position, std::size_t length);
  std::optional<platform::SystemError> NextWrite();

  std::atomic<int> writes_{0};
  std::atomic<int> reads_{0};
  std::atomic<int> readsBegun_{0};
  mutable std::mutex mutex_;
  std::vector<ReadCall> readCalls_;
};

}  // namespace disktest::testing
