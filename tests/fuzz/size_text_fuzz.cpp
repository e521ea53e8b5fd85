// Size texts and the command-line size against a model in 128-bit arithmetic, and grouped
// numbers read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "core/command_line_size.h"
#include "core/size_text.h"

namespace {

using Wide = __int128;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Wide Clamp(Wide value, Wide low, Wide high) {
  return value < low ? low : value > high ? high : value;
}

// Blanks, one sign, digits: the number clamped to 32 bits; times the unit of the last character,
// clamped to 64 bits.
std::int64_t ModelSize(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  Wide number = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    number = number * 10 + (text[at] - '0');
    if (number > (Wide{1} << 40)) number = Wide{1} << 40;  // far past the 32-bit range
  }
  if (negative) number = -number;
  number = Clamp(number, std::numeric_limits<std::int32_t>::min(),
                 std::numeric_limits<std::int32_t>::max());
  Wide unit = 1;
  switch (text.back()) {
    case 'k':
    case 'K': unit = Wide{1} << 10; break;
    case 'm':
    case 'M': unit = Wide{1} << 20; break;
    case 'g':
    case 'G': unit = Wide{1} << 30; break;
    case 't':
    case 'T': unit = Wide{1} << 40; break;
    default: break;
  }
  return static_cast<std::int64_t>(Clamp(number * unit, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max()));
}

// The text after the quoted program path, past blanks and slashes.
std::int64_t ModelCommandLineSize(const std::string& line) {
  if (line.empty() || line[0] != '"') return 0;
  const std::size_t closing = line.find('"', 1);
  if (closing == std::string::npos) return 0;
  std::size_t at = closing + 1;
  while (at < line.size() && (line[at] == ' ' || line[at] == '/')) ++at;
  return ModelSize(std::string_view(line).substr(at));
}

// Digits in groups of three from the right, commas between, a minus sign in front.
void CheckGrouped(std::int64_t value) {
  const std::string text = disktest::Grouped(value);
  if (text.size() + 1 > disktest::GroupedTextSize) std::abort();
  std::size_t at = value < 0 ? 1 : 0;
  if (value < 0 && text[0] != '-') std::abort();
  Wide magnitude = 0;
  const std::size_t digits = text.size() - at - (text.size() - at) / 4;
  std::size_t seen = 0;
  for (; at < text.size(); ++at) {
    const bool commaDue = seen > 0 && (digits - seen) % 3 == 0 && text[at] == ',';
    if (commaDue) continue;
    if (text[at] < '0' || text[at] > '9') std::abort();
    magnitude = magnitude * 10 + (text[at] - '0');
    ++seen;
  }
  if (seen != digits) std::abort();
  if ((value < 0 ? -magnitude : magnitude) != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int64_t parsed = disktest::ParseSizeText(text);
  if (parsed != ModelSize(text)) std::abort();
  CheckGrouped(parsed);
  // The command line ends at its first zero byte, as a C string does.
  const std::string line = text.substr(0, text.find('\0'));
  if (disktest::CommandLineSize(line.c_str()) != ModelCommandLineSize(line)) std::abort();
  if (size >= 8) {
    std::int64_t raw = 0;
    for (std::size_t i = 0; i < 8; ++i)
      raw = static_cast<std::int64_t>((static_cast<std::uint64_t>(raw) << 8) | data[i]);
    CheckGrouped(raw);
  }
  return 0;
}
