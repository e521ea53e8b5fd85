/*
 * Chooses the steps and labels of an axis and writes byte counts and speeds as short text.
 * ByteTicks picks a binary unit with ByteUnitFor, divides the highest value by its size and lets
 * NiceTicks work in that unit, so a caller multiplies by the unit's size to get back to bytes.
 * ShortBytes makes the same choice of unit but rounds to three digits instead of by the step.
 */
#include "report/axis_ticks.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace disktest::report {
namespace {

constexpr double KiB = 1024.0;

std::string WithoutTrailingZeros(std::string text) {
  // Without a point the zeros belong to the number: 100 must not become 1.
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string ValueText(double value, double step) {
  // As many decimals as the step needs, so 0.5 steps read 0, 0.5, 1, 1.5.
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-9) {
    ++decimals;
  }
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return WithoutTrailingZeros(text.data());
}

std::string ThreeDigits(double value) {
  std::array<char, 64> text{};
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return WithoutTrailingZeros(text.data());
}

}  // namespace

AxisTicks NiceTicks(double highest, int maxTicks, const AxisUnit& unit, bool powersOfTwo) {
  // The negated test also catches NaN, which would spoil the logarithm below.
  if (!(highest > 0) || !std::isfinite(highest)) highest = 1.0;
  if (maxTicks < 1) maxTicks = 1;
  const double rough = highest / maxTicks;
  std::vector<double> steps;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // The next power of ten is needed when 5 times this one is still too small: a rough step of 6
  // has power 1, and 10 is the first that fits.
  for (const double scale : {power, power * 10.0}) {
    for (const double factor : {1.0, 2.0, 5.0}) steps.push_back(factor * scale);
  }
  if (powersOfTwo) {
    const double two = std::pow(2.0, std::ceil(std::log2(rough)));
    steps.push_back(two);
    steps.push_back(two * 2.0);
  }
  // The lowest top first; of equal tops the step count nearest a comfortable number.
  const double comfortable = std::max(1.0, maxTicks * 0.6);
  // With highest 3.73, at most 10 steps and powers of two allowed, the steps 0.5, 1 and 2 all
  // reach a top of 4, in 8, 4 and 2 steps. 8 and 4 are equally far from 6, so the larger step, 1,
  // wins.
  double bestStep = 0;
  double bestTop = 0;
  double bestDistance = 0;
  for (const double step : steps) {
    // The small allowance keeps a quotient such as 3.0000000000000004 at 3 steps, not 4.
    const double count = std::ceil(highest / step - 1e-9);
    if (count > maxTicks) continue;
    const double top = count * step;
    const double distance = std::fabs(count - comfortable);
    const bool lower = top < bestTop - 1e-9 * bestTop;
    const bool same = std::fabs(top - bestTop) <= 1e-9 * bestTop;
    if (bestStep == 0 || lower || (same && (distance < bestDistance ||
                                            (distance == bestDistance && step > bestStep)))) {
      bestStep = step;
      bestTop = top;
      bestDistance = distance;
    }
  }
  AxisTicks ticks;
  ticks.unit = unit;
  ticks.step = bestStep;
  ticks.top = bestTop;
  const int count = static_cast<int>(std::lround(bestTop / bestStep));
  for (int i = 0; i <= count; ++i) {
    // Multiplied rather than summed, so rounding errors do not pile up towards the top.
    ticks.values.push_back(i * bestStep);
    ticks.labels.push_back(ValueText(i * bestStep, bestStep));
  }
  return ticks;
}

AxisUnit ByteUnitFor(double highestBytes) {
  static const std::array<const char*, 5> names = {"B", "KiB", "MiB", "GiB", "TiB"};
  double size = 1.0;
  std::size_t index = 0;
  // 1023 stays in B, 1024 becomes 1 KiB, and from TiB on the unit no longer grows.
  while (index + 1 < names.size() && highestBytes / size >= 1024.0) {
    size *= KiB;
    ++index;
  }
  return {names[index], size};
}

AxisTicks ByteTicks(double highestBytes, int maxTicks) {
  const AxisUnit unit = ByteUnitFor(highestBytes);
  return NiceTicks(highestBytes / unit.size, maxTicks, unit, true);
}
std::string ShortBytes(double bytes) {
  if (bytes == 0) return "0";
  const AxisUnit unit = ByteUnitFor(bytes);
  return ThreeDigits(bytes / unit.size) + " " + unit.name;
}

std::string ShortSpeed(double bytesPerSecond) {
  return ThreeDigits(bytesPerSecond / 1e6) + " MB/s";
}

}  // namespace disktest::report
