// The target of the random read and trace replay tests: its kind, its opening and its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/run.h"
#include "platform/win_types.h"

namespace disktest {

enum class TargetKind { File, Volume, PhysicalDrive };

// Decided from the text alone: no "\\.\" anywhere is a file; with it, a last character ':' is a
// volume and anything else a physical drive.
TargetKind KindOfTarget(std::string_view path);

// The total bytes of the volume whose root is root ("P:\\"); none when it cannot be had.
std::optional<std::uint64_t> VolumeTotalBytes(const std::string& root);

// Cylinders x tracks x sectors x bytes per sector, each product kept to its low 64 bits.
std::int64_t GeometryBytes(const win::DISK_GEOMETRY& geometry);

// The size in bytes of the target open as handle under path, by its kind: a file's size, a
// volume's total bytes, or a drive's geometry product. On failure events has shown a box (no
// caption) and heard a Measure failure, and the result is none.
std::optional<std::int64_t> MeasureTarget(win::HANDLE handle, std::string path,
                                          RunEvents& events);

// The run's target (File_cbox's text when the test was prepared), open for reading and writing
// with the run's open flags; closed when it goes. Only a block device or a regular file is
// opened, never waiting on the open. Opening shows "Open File Error !" (no caption) when it
// fails, then tells the OpenFile failure with the open's error code.
class OpenedTarget {
 public:
  explicit OpenedTarget(RunContext& run);
  ~OpenedTarget();
  OpenedTarget(const OpenedTarget&) = delete;
  OpenedTarget& operator=(const OpenedTarget&) = delete;

  bool IsOpen() const { return handle_ != win::INVALID_HANDLE_VALUE; }
  win::HANDLE Handle() const { return handle_; }
  const std::string& Path() const { return path_; }
  void Close();

 private:
  std::string path_;
  win::HANDLE handle_;
};

}  // namespace disktest
