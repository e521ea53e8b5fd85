// Disks that come and go when the test says so, in place of the kernel's events; and a station
// view that records what the station showed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "cli/station_view.h"
#include "platform/host/disk_arrivals.h"

namespace disktest::testing {

class FakeDiskArrivals : public linux_host::DiskArrivals {
 public:
  // Tells change to the next Next.
  void Tell(linux_host::DiskChange change);
  // Waits up to wait for a change told.
  std::optional<linux_host::DiskChange> Next(std::chrono::milliseconds wait) override;

 private:
  std::mutex mutex_;
  std::condition_variable told_;
  std::deque<linux_host::DiskChange> changes_;
};

// A disk at path (an image file, as the probe takes one) that the kernel would call name.
linux_host::DiskFacts FakeDisk(const std::string& name, const std::string& path,
                               bool removable);

struct ShownOfDisk {
  std::string path;
  std::string text;  // "done STATUS: verdict" for the end of its test
};

class RecordingStationView : public cli::StationView {
 public:
  void Said(const std::string& text) override;
  void SaidOf(const std::string& path, const std::string& text) override;
  void Began(const std::string&, const std::string&) override {}
  void ProgressOf(const std::string& path, const cli::DiskProgress& progress) override;
  void DoneWith(const std::string& path, const std::string& verdict, int status) override;

  // Waits until count tests are done in all; false after timeoutMs.
  bool WaitForDone(std::size_t count, int timeoutMs = 60000);
  std::vector<ShownOfDisk> Shown() const;
  // The texts about path, in order.
  std::vector<std::string> TextsOf(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ShownOfDisk> shown_;
  std::size_t done_ = 0;
};

}  // namespace disktest::testing
