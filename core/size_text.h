// Size texts the operator types and the grouped number texts the tool shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace disktest {

// A decimal number read from the front (blanks, one sign, digits) times the unit that the text's
// last character names: k, m, g or t in either case, powers of 1024. No digits give 0. The number
// saturates to the signed 32-bit range and the product to the signed 64-bit range.
std::int64_t ParseSizeText(std::string_view text);

// Room for the longest grouped text, "-9,223,372,036,854,775,808", and its terminating zero.
inline constexpr std::size_t GroupedTextSize = 27;
using GroupedText = std::array<char, GroupedTextSize>;

// Writes value in decimal with a comma before each group of three digits into area (at least
// GroupedTextSize characters) and returns area. A negative value gets a minus sign in front.
char* FormatGrouped(std::int64_t value, char* area);

// The same text as a string, for callers that do not keep a text area of their own.
std::string Grouped(std::int64_t value);

}  // namespace disktest
