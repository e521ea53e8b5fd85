/*
 * Formats byte counts as grouped exact figures, scaled figures or both.
 */
#include "core/human_size.h"

#include <cstdio>

#include "core/size_text.h"

namespace disktest {
namespace {

// Divides until the figure fits three digits or the names run out, so a huge count stays in the
// last unit. With step 1000, 999,995 bytes give 999.995, which moves on to "1.00 MB".
std::string Scaled(std::int64_t bytes, double step, const char* const (&names)[4]) {
  double value = static_cast<double>(bytes) / step;
  std::size_t unit = 0;
  // 999.995 and up would round to a four-digit figure: the next unit reads better.
  while (unit + 1 < std::size(names) && value >= 999.995) {
    value /= step;
    ++unit;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.2f %s", value, names[unit]);
  return text;
}

}  // namespace

// The two scales pick their units separately: 1,000 bytes read "0.98 KiB, 1.00 kB".
std::string HumanUnits(std::int64_t bytes) {
  if (bytes < 1000) return Grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* binary[] = {"KiB", "MiB", "GiB", "TiB"};
  static constexpr const char* decimal[] = {"kB", "MB", "GB", "TB"};
  return Scaled(bytes, 1024.0, binary) + ", " + Scaled(bytes, 1000.0, decimal);
}

std::string BytesInUnits(std::int64_t bytes) {
  const std::string exact = Grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1000) return exact;
  return exact + " (" + HumanUnits(bytes) + ")";
}

}  // namespace disktest
