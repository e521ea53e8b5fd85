/*
 * Opens a run's target and finds its size in bytes. The path's text alone picks the way to
 * measure: the open file's own size, the total of the volume named at the path's end, or the
 * drive's geometry multiplied out. The file and drive ways query the open handle, so opening comes
 * first; the volume way asks the host by root. Each of the three reports its own failure before
 * returning none.
 */
#include "workers/target_measure.h"


namespace disktest {
namespace {

constexpr std::string_view deviceNamespace = "\\\\.\\";
constexpr std::size_t volumeRootLength = 3;  // "P:\"

std::optional<std::int64_t> FileSize(platform::OpenFile& file, RunEvents& events) {
  const auto size = file.Size();
  // A size the platform layer cannot give would be undefined; nothing runs on it.
  if (!size) {
    TellSystemFailure(events, FailureKind::Measure, nullptr,
                      "Size of the target unknown: nothing is read.", size.Error());
    return std::nullopt;
  }
  return *size;
}

std::optional<std::int64_t> VolumeSize(std::string path, platform::Host& host,
                                       RunEvents& events) {
  // The root is cut from the end of the path: "\\.\P:" becomes "\\.\P:\", whose last three
  // characters are "P:\". The volume kind guarantees a path long enough for this.
  path += '\\';
  const auto space = host.SpaceOf(path.substr(path.size() - volumeRootLength));
  if (!space) {
    TellSystemFailure(events, FailureKind::Measure, nullptr, "Get PHYSICALVOLUME Size Error!",
                      space.Error());
    return std::nullopt;
  }
  return static_cast<std::int64_t>(space->total);
}

std::optional<std::int64_t> DriveSize(platform::OpenFile& file, RunEvents& events) {
  const auto geometry = file.Geometry();
  if (!geometry) {
    TellSystemFailure(events, FailureKind::Measure, nullptr, "Get PHYSICALDRIVE Size Error!",
                      geometry.Error());
    return std::nullopt;
  }
  return GeometryBytes(*geometry);
}

}  // namespace

// Unlike VolumeSize, reports nothing on failure and keeps the total unsigned.
std::optional<std::uint64_t> VolumeTotalBytes(platform::Host& host, const std::string& root) {
  const auto space = host.SpaceOf(root);
  if (!space) return std::nullopt;
  return space->total;
}

TargetKind KindOfTarget(std::string_view path) {
  // An empty path leaves here as a file, so back() below always has a character to read.
  if (path.find(deviceNamespace) == std::string_view::npos) return TargetKind::File;
  return path.back() == ':' ? TargetKind::Volume : TargetKind::PhysicalDrive;
}

std::int64_t GeometryBytes(const platform::DiskGeometry& geometry) {
  // Unsigned, so a product beyond 64 bits wraps instead of being undefined.
  std::uint64_t bytes = static_cast<std::uint64_t>(geometry.cylinders);
  bytes *= geometry.tracksPerCylinder;
  bytes *= geometry.sectorsPerTrack;
  bytes *= geometry.bytesPerSector;
  return static_cast<std::int64_t>(bytes);
}

std::optional<std::int64_t> MeasureTarget(platform::OpenFile& file, std::string path,
                                          platform::Host& host, RunEvents& events) {
  switch (KindOfTarget(path)) {
    case TargetKind::File:
      return FileSize(file, events);
    case TargetKind::Volume:
      return VolumeSize(std::move(path), host, events);
    case TargetKind::PhysicalDrive:
      return DriveSize(file, events);
  }
  // KindOfTarget yields only the three kinds above, so this merely gives the function a result on
  // every path.
  return std::nullopt;
}

OpenedTarget::OpenedTarget(RunContext& run) : path_(run.TargetPath()) {
  auto opened = run.Host().OpenTarget(path_, run.Open());
  if (opened) {
    file_ = std::move(*opened);
    return;
  }
  // file_ stays null here, which is how IsOpen() tells the caller not to use File().
  run.TellSystemFailure(FailureKind::OpenFile, nullptr, "Open File Error !", opened.Error());
}

}  // namespace disktest
