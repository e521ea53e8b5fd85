/*
 * Wraps each file the real host opens in a FakeFile, which asks the host for a planned fault
 * before passing the call on. Read and write counts live in the host, so the numbers run across
 * all its files together, not per file. The other answers, such as size, geometry and free space,
 * come from the host's public fields, looked up at each call, so a test can change them while
 * files are open.
 */
#include "fake_host.h"

namespace disktest::testing {

using platform::ErrorKind;
using platform::SystemError;

// The real file, with the host's lies on top.
class FakeHost::FakeFile : public platform::OpenFile {
 public:
  FakeFile(platform::File real, std::shared_ptr<FakeHost> host)
      : real_(std::move(real)), host_(std::move(host)) {}

  platform::Result<std::size_t, platform::ReadFailure> ReadAt(
      std::int64_t offset, std::span<std::byte> bytes) override {
    // A planned fault returns before the real file is touched, with 0 bytes got.
    if (const auto fault = host_->NextRead(offset, bytes.size())) {
      return platform::ReadFailure{*fault, 0};
    }
    return real_->ReadAt(offset, bytes);
  }
  platform::Status WriteAt(std::int64_t offset, std::span<const std::byte> bytes) override {
    if (const auto fault = host_->NextWrite()) return *fault;
    return real_->WriteAt(offset, bytes);
  }
  platform::Result<std::int64_t> Size() override {
    if (host_->failFileSize) return SystemError{ErrorKind::NotForThisObject};
    return real_->Size();
  }
  platform::Status Flush() override { return real_->Flush(); }
  platform::CachedPages DropCachedPages() override {
    return host_->cachedPages ? *host_->cachedPages : real_->DropCachedPages();
  }
  platform::Result<platform::DiskGeometry> Geometry() override {
    if (host_->failGeometry) return SystemError{ErrorKind::NotForThisObject};
    if (host_->geometry) return *host_->geometry;
    return real_->Geometry();
  }

 private:
  platform::File real_;
  std::shared_ptr<FakeHost> host_;
};

std::vector<FakeHost::ReadCall> FakeHost::Reads() const {
  std::lock_guard lock(mutex_);
  return readCalls_;
}

// A failed open passes through unwrapped. shared_from_this needs a host owned by a shared_ptr and
// throws without one.
platform::Result<platform::File> FakeHost::Wrapped(platform::Result<platform::File> opened) {
  if (!opened) return opened;
  return platform::File(std::make_unique<FakeFile>(std::move(*opened), shared_from_this()));
}

platform::Result<platform::File> FakeHost::OpenCheckFile(const std::string& path,
                                                         platform::CheckFileOpening how,
                                                         const platform::OpenOptions& options) {
  return Wrapped(LinuxHost::OpenCheckFile(path, how, options));
}

platform::Result<platform::File> FakeHost::OpenTraceLog(const std::string& path) {
  return Wrapped(LinuxHost::OpenTraceLog(path));
}

platform::Result<platform::File> FakeHost::OpenTarget(const std::string& name,
                                                      const platform::OpenOptions& options) {
  return Wrapped(LinuxHost::OpenTarget(name, options));
}

// Wraps by hand because its error type is DeviceRefusal, which Wrapped does not take.
platform::Result<platform::File, platform::DeviceRefusal> FakeHost::OpenDevice(
    const std::string& name, const platform::DeviceOpening& opening) {
  auto opened = LinuxHost::OpenDevice(name, opening);
  if (!opened) return opened;
  return platform::File(std::make_unique<FakeFile>(std::move(*opened), shared_from_this()));
}

std::optional<SystemError> FakeHost::NextRead(std::int64_t position, std::size_t length) {
  // The hook runs before the lock is taken, so it may block or call Reads() without a deadlock,
  // and before the fault fields are read, so it can still plan a fault for this read.
  ReadBegins(++readsBegun_);
  {
    std::lock_guard lock(mutex_);
    readCalls_.push_back({position, length});
  }
  const int number = ++reads_;
  const int failFrom = failReadsFrom.load();
  // With failReadNumber 3 just the third read fails; with failReadsFrom 3 the third and all later
  // ones do. Failed reads are counted and recorded too.
  if (number == failReadNumber.load() || (failFrom != 0 && number >= failFrom)) return failError;
  return std::nullopt;
}

std::optional<SystemError> FakeHost::NextWrite() {
  const int number = ++writes_;
  // Called before failWriteNumber is read, so the hook can make this very write fail.
  WriteBegins(number);
  if (number == failWriteNumber.load()) return failError;
  return std::nullopt;
}

platform::Result<platform::FolderSpace> FakeHost::SpaceOf(const std::string& folder) {
  if (failFreeSpace) return SystemError{ErrorKind::PathNotFound};
  // The real query comes first, so a folder it refuses still fails even when freeBytes or
  // totalBytes is set.
  auto space = LinuxHost::SpaceOf(folder);
  if (!space) return space;
  if (freeBytes) space->freeToCaller = *freeBytes;
  if (totalBytes) space->total = *totalBytes;
  return space;
}

std::uint32_t FakeHost::Tick() { return tick ? tick() : LinuxHost::Tick(); }

}  // namespace disktest::testing
