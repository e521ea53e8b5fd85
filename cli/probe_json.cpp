/*
 * Builds one JSON object from the probe's report and the facts of its run, with a nested object
 * for each tested place. Values that were not measured or do not apply mostly become null under a
 * key that stays present, so a reader can rely on the keys.
 */
#include "cli/probe_json.h"

#include "cli/probe_text.h"

namespace disktest::cli {
namespace {

// A time of zero gives null, since dividing by it would yield infinity or NaN, which JSON has no
// number for. For example, 1048576 bytes in 0.5 seconds give 2097152.
nlohmann::json Speed(std::int64_t bytes, double seconds) {
  return seconds > 0 ? nlohmann::json(static_cast<double>(bytes) / seconds)
                     : nlohmann::json(nullptr);
}

nlohmann::json PlaceJson(const ProbePlace& place) {
  nlohmann::json json = {
      {"offset", place.offset},
      {"length", place.length},
      {"found", ProbeFindingName(place.found.finding)},
      {"written", place.written},
      {"good_right_after_write", place.goodRightAfterWrite},
      {"first_bytes", WasRead(place) ? nlohmann::json(FirstBytesText(place))
                                     : nlohmann::json(nullptr)},
      {"read_bytes_per_second", Speed(place.length, place.readSeconds)},
      {"write_bytes_per_second",
       place.written ? Speed(place.length, place.writeSeconds) : nlohmann::json(nullptr)},
  };
  // This key is the exception: it is absent, not null, for the other findings.
  if (place.found.finding == ProbeFinding::Moved) json["written_for"] = place.found.writtenFor;
  return json;
}

}  // namespace

nlohmann::json ProbeJson(const ProbeReport& report, const ProbeRunFacts& facts, int exitStatus) {
  nlohmann::json places = nlohmann::json::array();
  for (const ProbePlace& place : report.places) places.push_back(PlaceJson(place));
  // The exit status can be 1 beside the kind "real", when the restore or a requested file failed.
  // A pending signal can still replace it after this object is printed.
  return {
      {"command", "probe"},
      {"target", facts.target},
      {"exit_status", exitStatus},
      {"kind", ProbeKindName(report.kind)},
      {"announced_bytes", report.announcedBytes},
      {"usable_bytes", report.usableBytes},
      {"block_bytes", report.blockBytes},
      {"bytes_written", report.bytesWritten},
      {"bytes_read", report.bytesRead},
      {"seconds", report.seconds},
      {"write_cache_bytes",
       report.writeCacheBytes ? nlohmann::json(*report.writeCacheBytes) : nlohmann::json(nullptr)},
      {"unbuffered", facts.unbuffered},
      {"undo_file", facts.undoFile ? nlohmann::json(*facts.undoFile) : nlohmann::json(nullptr)},
      {"restored", facts.restored},
      {"places", places},
  };
}

}  // namespace disktest::cli
