// The per-second series as speeds of whole seconds. A run's series ends with the part after
// its last progress report, shorter than a second: taken as a second it would always be the
// slowest and would draw a false drop at the curve's end. Pure; no Qt.
#pragma once

#include <cstdint>
#include <vector>

namespace disktest::report {

// bytes: the bytes moved in each sample; offsets: the offset reached at each (or empty).
// A run that took at least as many whole seconds as it has samples keeps them all. Otherwise
// the last sample is short: with more than one it is left out; a lone one (a run shorter than
// a second) becomes the bytes that speed moves in a second. elapsedMs 0 or less (not known)
// changes nothing.
void KeepWholeSeconds(std::vector<std::int64_t>& bytes, std::vector<std::int64_t>& offsets,
                      std::int64_t elapsedMs);

}  // namespace disktest::report
