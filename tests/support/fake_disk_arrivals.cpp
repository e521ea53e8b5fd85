/*
 * Hands disk changes from the test to the code that waits for them, and records in one list what
 * that code shows. Both classes guard their state with a mutex and wake waiters through a
 * condition variable, so the test and the code under test may run on different threads. Changes
 * come out in the order told, one to each successful Next.
 */
#include "fake_disk_arrivals.h"

namespace disktest::testing {

void FakeDiskArrivals::Tell(linux_host::DiskChange change) {
  std::lock_guard lock(mutex_);
  changes_.push_back(std::move(change));
  told_.notify_all();
}

std::optional<linux_host::DiskChange> FakeDiskArrivals::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before sleeping, so a change told earlier is returned at once, and a
  // wakeup with an empty queue goes on waiting. The lock is released meanwhile, which lets Tell
  // in.
  if (!told_.wait_for(lock, wait, [&] { return !changes_.empty(); })) return std::nullopt;
  linux_host::DiskChange change = std::move(changes_.front());
  changes_.pop_front();
  return change;
}

linux_host::DiskFacts FakeDisk(const std::string& name, const std::string& path,
                               bool removable) {
  linux_host::DiskFacts disk;
  disk.name = name;
  disk.path = path;
  // The size is 1 whatever the image at path really holds.
  disk.bytes = 1;
  disk.removable = removable;
  return disk;
}

// Texts about no disk are kept under the empty path, so TextsOf("") finds them.
void RecordingStationView::Said(const std::string& text) { SaidOf("", text); }

void RecordingStationView::SaidOf(const std::string& path, const std::string& text) {
  std::lock_guard lock(mutex_);
  shown_.push_back({path, text});
  changed_.notify_all();
}

void RecordingStationView::ProgressOf(const std::string&, const cli::DiskProgress&) {}

void RecordingStationView::DoneWith(const std::string& path, const std::string& verdict,
                                    int status) {
  std::lock_guard lock(mutex_);
  // Status 0 with verdict "good" is recorded as "done 0: good", under the same lock as the count,
  // so a satisfied WaitForDone finds it in Shown.
  shown_.push_back({path, "done " + std::to_string(status) + ": " + verdict});
  ++done_;
  changed_.notify_all();
}

bool RecordingStationView::WaitForDone(std::size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  // The count is never reset: to await a second test after a first, pass 2, not 1.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return done_ >= count; });
}

std::vector<ShownOfDisk> RecordingStationView::Shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::string> RecordingStationView::TextsOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const ShownOfDisk& shown : shown_) {
    if (shown.path == path) texts.push_back(shown.text);
  }
  return texts;
}

}  // namespace disktest::testing
