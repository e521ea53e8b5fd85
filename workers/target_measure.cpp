#include "workers/target_measure.h"

#include "platform/win_api.h"
#include "workers/open_flags.h"

namespace disktest {
namespace {

constexpr std::string_view deviceNamespace = "\\\\.\\";
constexpr std::size_t volumeRootLength = 3;  // "P:\"

std::optional<std::int64_t> FileSize(win::HANDLE handle, RunEvents& events) {
  win::LARGE_INTEGER size;
  // A size the platform layer cannot give would be undefined; nothing runs on it.
  if (!win::GetFileSizeEx(handle, &size)) {
    TellSystemFailure(events, FailureKind::Measure, nullptr,
                      "Size of the target unknown: nothing is read.");
    return std::nullopt;
  }
  return size.QuadPart;
}

std::optional<std::int64_t> VolumeSize(std::string path, RunEvents& events) {
  path += '\\';
  const auto total = VolumeTotalBytes(path.substr(path.size() - volumeRootLength));
  if (!total) {
    TellSystemFailure(events, FailureKind::Measure, nullptr, "Get PHYSICALVOLUME Size Error!");
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*total);
}

std::optional<std::int64_t> DriveSize(win::HANDLE handle, RunEvents& events) {
  win::DISK_GEOMETRY geometry{};
  win::DWORD returned = 0;
  if (!win::DeviceIoControl(handle, win::IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                            sizeof geometry, &returned, nullptr)) {
    TellSystemFailure(events, FailureKind::Measure, nullptr, "Get PHYSICALDRIVE Size Error!");
    return std::nullopt;
  }
  return GeometryBytes(geometry);
}

}  // namespace

std::optional<std::uint64_t> VolumeTotalBytes(const std::string& root) {
  win::ULARGE_INTEGER total;
  if (!win::GetDiskFreeSpaceExA(root.c_str(), nullptr, &total, nullptr)) return std::nullopt;
  return total.QuadPart;
}

TargetKind KindOfTarget(std::string_view path) {
  if (path.find(deviceNamespace) == std::string_view::npos) return TargetKind::File;
  return path.back() == ':' ? TargetKind::Volume : TargetKind::PhysicalDrive;
}

std::int64_t GeometryBytes(const win::DISK_GEOMETRY& geometry) {
  // Unsigned, so a product beyond 64 bits wraps instead of being undefined.
  std::uint64_t bytes = static_cast<std::uint64_t>(geometry.Cylinders);
  bytes *= geometry.TracksPerCylinder;
  bytes *= geometry.SectorsPerTrack;
  bytes *= geometry.BytesPerSector;
  return static_cast<std::int64_t>(bytes);
}

std::optional<std::int64_t> MeasureTarget(win::HANDLE handle, std::string path,
                                          RunEvents& events) {
  switch (KindOfTarget(path)) {
    case TargetKind::File:
      return FileSize(handle, events);
    case TargetKind::Volume:
      return VolumeSize(std::move(path), events);
    case TargetKind::PhysicalDrive:
      return DriveSize(handle, events);
  }
  return std::nullopt;
}

OpenedTarget::OpenedTarget(RunContext& run)
    : path_(run.TargetPath()),
      handle_(win::CreateFileA(path_.c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                               win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                               win::OPEN_EXISTING,
                               OpenFlagsOf(run.Open()) | win::FILE_FLAG_DEVICE_OR_FILE, 0)) {
  if (IsOpen()) return;
  run.TellSystemFailure(FailureKind::OpenFile, nullptr, "Open File Error !");
}

OpenedTarget::~OpenedTarget() { Close(); }

void OpenedTarget::Close() {
  if (IsOpen()) win::CloseHandle(handle_);
  handle_ = win::INVALID_HANDLE_VALUE;
}

}  // namespace disktest
