// The target of the random read and trace replay tests: its kind, its opening and its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/run.h"
#include "platform/disk_geometry.h"
#include "platform/host.h"

namespace disktest {

enum class TargetKind { File, Volume, PhysicalDrive };

// Decided from the text alone: no "\\.\" anywhere is a file; with it, a last character ':' is a
// volume and anything else a physical drive.
TargetKind KindOfTarget(std::string_view path);

// The total bytes of the volume whose root is root ("P:\\") on host; none when it cannot be
// had.
std::optional<std::uint64_t> VolumeTotalBytes(platform::Host& host, const std::string& root);

// Cylinders x tracks x sectors x bytes per sector, each product kept to its low 64 bits.
std::int64_t GeometryBytes(const platform::DiskGeometry& geometry);

// The size in bytes of the target file open under path on host, by its kind: a file's size, a
// volume's total bytes, or a drive's geometry product. On failure events has shown a box (no
// caption) and heard a Measure failure, and the result is none.
std::optional<std::int64_t> MeasureTarget(platform::OpenFile& file, std::string path,
                                          platform::Host& host, RunEvents& events);

// The run's target (File_cbox's text when the test was prepared), open for reading and writing
// with the run's open options on the run's host; closed when it goes. Only a block device or a
// regular file is opened, never waiting on the open. Opening shows "Open File Error !" (no
// caption) when it fails, then tells the OpenFile failure with the open's error.
class OpenedTarget {
 public:
  explicit OpenedTarget(RunContext& run);

  bool IsOpen() const { return file_ != nullptr; }
  // Only while IsOpen().
  platform::OpenFile& File() const { return *file_; }
  const std::string& Path() const { return path_; }
  void Close() { file_.reset(); }

 private:
  std::string path_;
  platform::File file_;
};

}  // namespace disktest
