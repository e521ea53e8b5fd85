// The geometry the layer reports for a block device: whole cylinders of 255 tracks of 63
// sectors, as Windows reports a drive's, so the product can be less than the capacity.
#pragma once

#include <cstdint>

namespace platform {

struct DiskGeometry {
  std::int64_t cylinders = 0;
  std::uint32_t tracksPerCylinder = 0;
  std::uint32_t sectorsPerTrack = 0;
  std::uint32_t bytesPerSector = 0;
  friend bool operator==(const DiskGeometry&, const DiskGeometry&) = default;
};

inline constexpr std::uint32_t GeometryTracksPerCylinder = 255;
inline constexpr std::uint32_t GeometrySectorsPerTrack = 63;

// The geometry of a device of bytes bytes with sectors of sectorSize bytes (not 0).
constexpr DiskGeometry GeometryForSize(std::uint64_t bytes, std::uint32_t sectorSize) {
  const std::uint64_t cylinderBytes =
      std::uint64_t{GeometryTracksPerCylinder} * GeometrySectorsPerTrack * sectorSize;
  return DiskGeometry{static_cast<std::int64_t>(bytes / cylinderBytes), GeometryTracksPerCylinder,
                      GeometrySectorsPerTrack, sectorSize};
}

}  // namespace platform
