/*
 * Walks two names side by side, digit runs by value and other characters as unsigned bytes, until
 * the first difference decides.
 */
#include "platform/linux/natural_order.h"

namespace linux_host {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view DigitRun(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return text.substr(from, end - from);
}

// Compares two digit runs by value without converting them, so runs of any length work.
int CompareNumbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  // Without leading zeros the longer run is the larger number: "10" beats "9" by length alone.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::string_view runA = DigitRun(a, i);
      const std::string_view runB = DigitRun(b, j);
      if (const int order = CompareNumbers(runA, runB); order != 0) return order < 0;
      // Equal values can differ in length: "01" against "1" moves i by two and j by one.
      i += runA.size();
      j += runB.size();
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // The name that ends first comes first.
  if (i < a.size() || j < b.size()) return j < b.size();
  // Only leading zeros can still differ here; identical names give false.
  return a < b;
}

}  // namespace linux_host
