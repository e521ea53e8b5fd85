// The geometry the layer reports for a block device: whole cylinders of 255 tracks of 63
// sectors, as Windows reports a drive's, so the product can be less than the capacity.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace win {

inline constexpr DWORD GeometryTracksPerCylinder = 255;
inline constexpr DWORD GeometrySectorsPerTrack = 63;

// The geometry of a device of bytes bytes with sectors of sectorSize bytes (not 0).
constexpr DISK_GEOMETRY GeometryForSize(std::uint64_t bytes, DWORD sectorSize) {
  const std::uint64_t cylinderBytes =
      std::uint64_t{GeometryTracksPerCylinder} * GeometrySectorsPerTrack * sectorSize;
  return DISK_GEOMETRY{static_cast<std::int64_t>(bytes / cylinderBytes), FixedMedia,
                       GeometryTracksPerCylinder, GeometrySectorsPerTrack, sectorSize};
}

}  // namespace win
