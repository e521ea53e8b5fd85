/*
 * Puts the probe's verdict and findings into words, both as sentences for the terminal and as
 * short fixed names for the JSON. ProbeReportLines assembles the terminal report from the helpers
 * above it: the bottom line, a table of figures, the count of places and then a line for each bad
 * one. WasRead decides for both outputs whether a place has first bytes to show.
 */
#include "cli/probe_text.h"

#include <cstdio>

#include "core/human_size.h"
#include "core/size_text.h"

namespace disktest::cli {
namespace {

// The usable size is worded only for the two kinds of fake. A damaged device gets no size in this
// sentence, though the table still prints both figures.
std::string BottomLine(const ProbeReport& report) {
  const std::string announced = HumanUnits(report.announcedBytes);
  const std::string usable = HumanUnits(report.usableBytes);
  switch (report.kind) {
    case ProbeKind::Real:
      return "The device holds what it announces: " + announced + ".";
    case ProbeKind::Wraps:
      return "A fake: it announces " + announced + " but holds " + usable +
             "; beyond that, writes land on earlier blocks.";
    case ProbeKind::Drops:
      return "A fake: it announces " + announced + " but holds " + usable +
             "; beyond that, written data is lost.";
    case ProbeKind::Damaged:
      return "Damaged: blocks inside the device could not be read or written, or held wrong "
             "data.";
  }
  return {};
}

std::string FindingText(const ProbePlace& place) {
  switch (place.found.finding) {
    case ProbeFinding::Good:
      return "good";
    case ProbeFinding::Unreadable:
      return "unreadable";
    case ProbeFinding::WriteFailed:
      return "could not be written";
    case ProbeFinding::Zeros:
      return "read zeros";
    case ProbeFinding::Ones:
      return "read 0xFF bytes";
    case ProbeFinding::Stale:
      return "read what was there before the probe wrote";
    case ProbeFinding::Moved:
      // The exact offset is given because its distance from the place's own offset shows how far
      // apart two addresses lie that reach the same storage: a place at 0 that reads the block
      // written at 8,589,934,592 points to a wrap at 8 GiB or a fraction of it.
      return "read the block written at " + Grouped(place.found.writtenFor);
    case ProbeFinding::Changed:
      return "read other data";
  }
  return {};
}

}  // namespace

// The same name appears in the table and in the JSON, so changing one changes what scripts read.
// The views point at string literals and stay valid for the whole run.
std::string_view ProbeKindName(ProbeKind kind) {
  switch (kind) {
    case ProbeKind::Real:
      return "real";
    case ProbeKind::Wraps:
      return "wraps";
    case ProbeKind::Drops:
      return "drops";
    case ProbeKind::Damaged:
      return "damaged";
  }
  return {};
}

// Short names for the JSON, kept apart from the sentences of FindingText so that the wording on
// the terminal can change without breaking readers of the JSON.
std::string_view ProbeFindingName(ProbeFinding finding) {
  switch (finding) {
    case ProbeFinding::Good:
      return "good";
    case ProbeFinding::Unreadable:
      return "unreadable";
    case ProbeFinding::WriteFailed:
      return "write_failed";
    case ProbeFinding::Zeros:
      return "zeros";
    case ProbeFinding::Ones:
      return "ones";
    case ProbeFinding::Stale:
      return "stale";
    case ProbeFinding::Moved:
      return "moved";
    case ProbeFinding::Changed:
      return "changed";
  }
  return {};
}

// The test names the two failures, not the successes, so a finding added to the enum counts as
// read until it is listed here.
bool WasRead(const ProbePlace& place) {
  return place.found.finding != ProbeFinding::Unreadable &&
         place.found.finding != ProbeFinding::WriteFailed;
}

std::string FirstBytesText(const ProbePlace& place) {
  std::string text;
  for (const std::uint8_t byte : place.firstBytes) {
    char pair[4];
    // Two digits and the closing null take three of the four chars. The %02x keeps the leading
    // zero, so the byte 7 prints as 07.
    std::snprintf(pair, sizeof pair, "%02x", byte);
    // The space goes before each pair but the first, which leaves none at the end: bytes 7 and 160
    // give "07 a0".
    if (!text.empty()) text += ' ';
    text += pair;
  }
  return text;
}

std::vector<std::string> ProbeReportLines(const ProbeReport& report, const std::string& target) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", report.seconds);
  // The bottom line has to stay the first element, because WriteProbeMap takes front() as part of
  // the map's heading.
  std::vector<std::string> lines{
      BottomLine(report),
      "  target       " + target,
      "  announced    " + BytesInUnits(report.announcedBytes),
      "  usable       " + BytesInUnits(report.usableBytes),
      "  kind         " + std::string(ProbeKindName(report.kind)),
      "  written      " + BytesInUnits(report.bytesWritten) + " in " + seconds + " seconds",
      "  read         " + BytesInUnits(report.bytesRead),
      "  write cache  " + (report.writeCacheBytes
                               ? "lost data after " + BytesInUnits(*report.writeCacheBytes) +
                                     " more were written: a cache of at most that"
                               : std::string("none seen")),
  };
  // Bad places are gathered apart because the line that counts them comes before them. With 64
  // places of which 2 are bad, it reads "64 tested, 2 bad" and two lines follow.
  std::vector<std::string> bad;
  for (const ProbePlace& place : report.places) {
    if (place.found.finding == ProbeFinding::Good) continue;
    // The offset appears twice, exact for use with other tools and rounded for reading. First
    // bytes are left out where the read or the write failed.
    bad.push_back("    at " + Grouped(place.offset) + " (" + HumanUnits(place.offset) +
                  "): " + FindingText(place) +
                  (WasRead(place) ? "; first bytes " + FirstBytesText(place) : std::string()));
  }
  lines.push_back("  places       " + std::to_string(report.places.size()) + " tested, " +
                  std::to_string(bad.size()) + " bad");
  lines.insert(lines.end(), bad.begin(), bad.end());
  return lines;
}

}  // namespace disktest::cli
