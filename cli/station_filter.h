// Which disks the station tests as they appear: removable ones (the kernel's flag, or a disk on
// USB or an MMC card), a non-removable one only when named, and of those only the ones every
// --match admits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/host/disk_arrivals.h"

namespace disktest::cli {

// One --match KEY=PATTERN: a glob of * and ? over the disk's kernel name, its loop image (file),
// vendor, model or serial (these three in any case); or a size range LOW-HIGH of size texts,
// either end left open ("size=1G-64G", "size=-32G").
struct DiskMatch {
  enum class Key { Name, File, Vendor, Model, Serial, Size };
  Key key = Key::Name;
  std::string pattern;
  std::int64_t lowest = 0;                     // size: bytes, inclusive
  std::int64_t highest = INT64_MAX;            // size: bytes, inclusive
  std::string text;                            // as given, for the messages
};

// The match that text gives, or what is wrong with it.
std::variant<DiskMatch, std::string> ParseDiskMatch(const std::string& text);

// Whether glob (* any run, ? one character, nothing else special) covers all of text.
bool GlobMatches(const std::string& glob, const std::string& text, bool anyCase);

struct StationFilter {
  std::vector<std::string> targets;  // --target: only the disks these name
  std::vector<DiskMatch> matches;     // all must hold
};

// Why the station leaves disk alone; none when it tests it. A disk is named by a --target, or by
// a match on its name or its loop image: only a named disk is tested without being removable.
std::optional<std::string> WhyLeftAlone(const linux_host::DiskFacts& disk,
                                        const StationFilter& filter);

}  // namespace disktest::cli
