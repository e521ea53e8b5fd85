/*
 * Converts between size texts and 64-bit byte counts. Parsing clamps the number first and the
 * product second, so no input overflows; formatting builds digits from the right, since their
 * count is not known beforehand.
 */
#include "core/size_text.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace disktest {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::int64_t UnitOf(char last) {
  switch (last) {
    case 'k': case 'K': return std::int64_t{1} << 10;
    case 'm': case 'M': return std::int64_t{1} << 20;
    case 'g': case 'G': return std::int64_t{1} << 30;
    case 't': case 'T': return std::int64_t{1} << 40;
    default: return 1;
  }
}

}  // namespace

std::int64_t ParseSizeText(std::string_view text) {
  if (text.empty()) return 0;
  constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // The magnitude stops growing once it is past the 32-bit range; it is clamped below.
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Further digits are still consumed but ignored. The last accepted step starts from at most
    // 2147483648, so the result stays far inside 64 bits.
    if (magnitude <= int32Max + 1) magnitude = magnitude * 10 + (text[at] - '0');
  }
  const std::int64_t number =
      negative ? -std::min(magnitude, int32Max + 1) : std::min(magnitude, int32Max);
  // Only the very last character counts: "64K" gives 65536, but "64K " with a trailing blank gives
  // 64.
  const std::int64_t unit = UnitOf(text.back());
  // Checked by division before multiplying: 8388607t still fits, 8388608t saturates.
  if (number > int64Max / unit) return int64Max;
  if (number < std::numeric_limits<std::int64_t>::min() / unit) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return number * unit;
}

char* FormatGrouped(std::int64_t value, char* area) {
  // Built from the right end of a scratch area, then copied to the front of the caller's.
  char scratch[GroupedTextSize];
  char* front = scratch + sizeof scratch - 1;
  *front = '\0';
  // Unsigned negation also works for the lowest value, whose magnitude 2^63 has no signed form.
  std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
  int digitsInGroup = 0;
  do {
    // The comma waits until another digit is certain, so 999 stays "999" and 1000 becomes "1,000".
    if (digitsInGroup == 3) {
      *--front = ',';
      digitsInGroup = 0;
    }
    *--front = static_cast<char>('0' + rest % 10);
    rest /= 10;
    ++digitsInGroup;
  } while (rest != 0);
  if (value < 0) *--front = '-';
  // The length counts the terminating zero too.
  std::memcpy(area, front, static_cast<std::size_t>(scratch + sizeof scratch - front));
  return area;
}

std::string Grouped(std::int64_t value) {
  GroupedText area;
  return FormatGrouped(value, area.data());
}

}  // namespace disktest
