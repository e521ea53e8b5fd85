// Readable axis ticks: steps of 1, 2 or 5 times a power of ten in the axis's unit, and the
// binary byte units the labels use. Pure; no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace disktest::report {

struct AxisUnit {
  std::string name;    // "B", "KiB", "MiB", "GiB", "TiB", "MB/s", "s", ...
  double size = 1.0;   // how many of the axis's base units (bytes, bytes/s, seconds) one is
};

struct AxisTicks {
  AxisUnit unit;
  double step = 1.0;               // in the unit
  double top = 1.0;                // the axis runs from 0 to top (in the unit), a whole step count
  std::vector<double> values;      // 0, step, 2 step, ..., top (in the unit)
  std::vector<std::string> labels; // the values as text, without the unit
};

// The step of 1, 2 or 5 x 10^k (or, with powersOfTwo, also 2^m) whose top, the first whole
// step count at or above highest with at most maxTicks steps, is lowest; of equal tops the
// one whose step count is nearest 0.6 maxTicks, then the larger step. highest is in the unit;
// highest <= 0 gives the axis 0..1.
AxisTicks NiceTicks(double highest, int maxTicks, const AxisUnit& unit, bool powersOfTwo = false);

// The binary unit that shows highest (bytes) with at most four digits before the point.
AxisUnit ByteUnitFor(double highestBytes);

// Ticks for an axis of bytes, in the unit ByteUnitFor chooses, steps of powers of two allowed
// (a 512 MiB file reads 0, 64, ..., 512).
AxisTicks ByteTicks(double highestBytes, int maxTicks);

// Bytes in a short text: "0", "1.5 KiB", "128 MiB", "3.73 GiB" (three significant digits).
std::string ShortBytes(double bytes);

// A speed in decimal megabytes per second with three significant digits: "412 MB/s".
std::string ShortSpeed(double bytesPerSecond);

}  // namespace disktest::report
