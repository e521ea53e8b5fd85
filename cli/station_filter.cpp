#include "cli/station_filter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "core/size_text.h"

namespace disktest::cli {
namespace {

using linux_host::DiskFacts;

struct KeyName {
  std::string_view name;
  DiskMatch::Key key;
};
constexpr KeyName keyNames[] = {{"name", DiskMatch::Key::Name},     {"file", DiskMatch::Key::File},
                                {"vendor", DiskMatch::Key::Vendor}, {"model", DiskMatch::Key::Model},
                                {"serial", DiskMatch::Key::Serial}, {"size", DiskMatch::Key::Size}};

// Memory disks and optical drives are no media a station tests, whatever they announce.
constexpr std::string_view neverTested[] = {"ram", "zram", "sr"};

bool SameCharacter(char a, char b, bool anyCase) {
  if (!anyCase) return a == b;
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// A size text of the tool's own, which must be all of the text and above 0.
std::optional<std::int64_t> SizeOf(std::string_view text) {
  const std::int64_t bytes = ParseSizeText(text);
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end() - 1, [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (bytes <= 0 || !plain) return std::nullopt;
  return bytes;
}

std::variant<DiskMatch, std::string> ParseSizeRange(DiskMatch match) {
  const std::size_t dash = match.pattern.find('-');
  const std::string_view range = match.pattern;
  const std::string_view low = range.substr(0, dash);
  const std::string_view high = dash == std::string::npos ? low : range.substr(dash + 1);
  const std::string problem = "--match " + match.text +
                              ": a size is LOW-HIGH in sizes such as 512M or 64G, either end "
                              "left open";
  if (low.empty() && high.empty()) return problem;
  if (!low.empty()) {
    const auto bytes = SizeOf(low);
    if (!bytes) return problem;
    match.lowest = *bytes;
  }
  if (!high.empty()) {
    const auto bytes = SizeOf(high);
    if (!bytes) return problem;
    match.highest = *bytes;
  }
  if (match.lowest > match.highest) return problem;
  return match;
}

bool Holds(const DiskMatch& match, const DiskFacts& disk) {
  switch (match.key) {
    case DiskMatch::Key::Name:
      return GlobMatches(match.pattern, disk.name, false);
    case DiskMatch::Key::File:
      return !disk.backingFile.empty() && GlobMatches(match.pattern, disk.backingFile, false);
    case DiskMatch::Key::Vendor:
      return GlobMatches(match.pattern, disk.vendor, true);
    case DiskMatch::Key::Model:
      return GlobMatches(match.pattern, disk.model, true);
    case DiskMatch::Key::Serial:
      return GlobMatches(match.pattern, disk.serial, true);
    case DiskMatch::Key::Size:
      return disk.bytes >= static_cast<std::uint64_t>(match.lowest) &&
             disk.bytes <= static_cast<std::uint64_t>(match.highest);
  }
  return false;
}

bool NamedBy(const std::string& target, const DiskFacts& disk) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(target, error);
  return (error ? std::filesystem::path(target) : real) == disk.path;
}

}  // namespace

std::variant<DiskMatch, std::string> ParseDiskMatch(const std::string& text) {
  const std::size_t equals = text.find('=');
  const std::string key = text.substr(0, equals);
  const auto found = std::find_if(std::begin(keyNames), std::end(keyNames),
                                  [&](const KeyName& k) { return k.name == key; });
  if (equals == std::string::npos || found == std::end(keyNames)) {
    return "--match " + text + ": a match is KEY=PATTERN with KEY one of name, file, vendor, "
           "model, serial, size";
  }
  DiskMatch match{found->key, text.substr(equals + 1), 0, INT64_MAX, text};
  if (match.key == DiskMatch::Key::Size) return ParseSizeRange(std::move(match));
  return match;
}

bool GlobMatches(const std::string& glob, const std::string& text, bool anyCase) {
  // The last star and where the text stood then: on a mismatch the star takes one more.
  std::size_t g = 0;
  std::size_t t = 0;
  std::optional<std::size_t> star;
  std::size_t starText = 0;
  while (t < text.size()) {
    if (g < glob.size() && glob[g] == '*') {
      star = g++;
      starText = t;
    } else if (g < glob.size() && (glob[g] == '?' || SameCharacter(glob[g], text[t], anyCase))) {
      ++g;
      ++t;
    } else if (star) {
      g = *star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

std::optional<std::string> WhyLeftAlone(const DiskFacts& disk, const StationFilter& filter) {
  const bool targeted = std::any_of(filter.targets.begin(), filter.targets.end(),
                                    [&](const std::string& target) { return NamedBy(target, disk); });
  if (!filter.targets.empty() && !targeted) {
    return filter.targets.size() == 1 ? "not the --target" : "not one of the --target disks";
  }
  for (const DiskMatch& match : filter.matches) {
    if (!Holds(match, disk)) return "not matched by --match " + match.text;
  }
  const bool named = targeted || std::any_of(filter.matches.begin(), filter.matches.end(),
                                             [](const DiskMatch& match) {
                                               return match.key == DiskMatch::Key::Name ||
                                                      match.key == DiskMatch::Key::File;
                                             });
  if (!named && std::any_of(std::begin(neverTested), std::end(neverTested),
                            [&](std::string_view prefix) { return disk.name.starts_with(prefix); })) {
    return "a memory disk or an optical drive";
  }
  const bool removable = disk.removable || disk.bus == "usb" || disk.bus == "mmc";
  if (!removable && !named) {
    return "not removable (name it with --target or --match name=... to test it)";
  }
  return std::nullopt;
}

}  // namespace disktest::cli
