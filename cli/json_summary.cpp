/*
 * Builds the JSON document of a run from its report. JsonSummary sets the common keys first, then
 * adds those that depend on the run: second offsets, how the verify read, damage with the medium's
 * size, and durability. The program's main function also calls FiguresOf for the terminal's
 * figures line, so text and JSON rest on the same figures. A missing value is null in some places
 * and an absent key in others.
 */
#include "cli/json_summary.h"

#include <cstdint>

#include "cli/ending_signals.h"
#include "cli/run_settings_json.h"
#include "core/medium_size.h"
#include "core/program_version.h"
#include "report/run_figures.h"
#include "report/summary_keys.h"
#include "report/whole_seconds.h"

namespace disktest::cli {
namespace {

namespace key = report::key;

nlohmann::json CapacityJson(const std::optional<CapacityVerdict>& verdict) {
  if (!verdict) return nullptr;
  return {
      {key::RealBytes, verdict->realBytes},
      {key::LostFromOffset, verdict->lostFromOffset},
      {key::Kind, CapacityKindName(verdict->kind)},
  };
}

nlohmann::json Optional(const std::optional<std::int64_t>& bytes) {
  return bytes ? nlohmann::json(*bytes) : nlohmann::json(nullptr);
}

nlohmann::json MediumJson(const MediumSize& medium) {
  return {{key::AnnouncedBytes, Optional(medium.announcedBytes)},
          {key::InUseBesideAtWrite, Optional(medium.besideAtWrite)},
          {key::HoldsBytes, Optional(medium.holdsBytes)}};
}

// Beside "real_bytes", whose meaning depends on the kind (a wrap's period, or for a medium that
// drops the check file's offset), keys that say what each figure is.
void AddMediumSize(nlohmann::json& capacity, const MediumSize& medium) {
  // Indexing a null value with a key would turn it into an object, so without this return a run
  // with no capacity verdict would look as if it had one.
  if (capacity.is_null()) return;
  capacity[key::LostFromCheckFileOffset] = capacity[key::LostFromOffset];
  capacity[key::MediumBytes] = Optional(medium.holdsBytes);
}

nlohmann::json BoxesJson(const std::vector<CountedBox>& boxes) {
  nlohmann::json list = nlohmann::json::array();
  for (const CountedBox& box : boxes) {
    list.push_back({{key::Caption, box.caption}, {key::Text, box.text}});
  }
  return list;
}

nlohmann::json BoxCountsJson(const std::vector<CountedBox>& boxes) {
  nlohmann::json list = nlohmann::json::array();
  for (const CountedBox& box : boxes) {
    list.push_back({{key::Caption, box.caption}, {key::Text, box.text}, {key::Count, box.count}});
  }
  return list;
}

}  // namespace

report::RunFigures FiguresOf(const RunReport& run) {
  // For a command that does not move along the file, offsets stays empty; otherwise it gets one
  // entry for each entry of bytes, in the same order.
  const bool alongTheFile = MovesAlongTheFile(run.command);
  std::vector<std::int64_t> bytes;
  std::vector<std::int64_t> offsets;
  for (const SecondSample& second : run.seconds) {
    bytes.push_back(second.bytes);
    if (alongTheFile) offsets.push_back(second.reached);
  }
  // Must come before the figures are computed: a last sample that covers only 300 ms would tend to
  // hold fewer bytes and could pass for the slowest second.
  report::KeepWholeSeconds(bytes, offsets, run.elapsedMs);
  return report::ComputeRunFigures(bytes, offsets);
}

nlohmann::json DamageJson(const DamageReport& report) {
  // Each class gets a key, even one without damaged bytes, so a reader can index by class name
  // without a check.
  nlohmann::json byClass = nlohmann::json::object();
  for (const DamageClass kind : AllDamageClasses) {
    byClass[std::string(DamageClassName(kind))] = report.ClassBytes(kind);
  }
  nlohmann::json extents = nlohmann::json::array();
  for (const DamageExtent& extent : report.Extents()) {
    nlohmann::json entry = {
        {key::Offset, extent.offset},
        {key::Bytes, extent.bytes},
        {key::Class, DamageClassName(extent.kind)},
    };
    // Left out, not null, when the extent has no source offset.
    if (extent.sourceOffset) entry[key::SourceOffset] = *extent.sourceOffset;
    extents.push_back(std::move(entry));
  }
  nlohmann::json byClassExact = nlohmann::json::object();
  for (const DamageClass kind : AllDamageClasses) {
    byClassExact[std::string(DamageClassName(kind))] = report.ClassBytesExact(kind);
  }
  nlohmann::json exact = {
      {key::ComparedBytes, report.ComparedBytes()},
      {key::GoodBytes, report.GoodBytesExact()},
      {key::LostBytes, report.LostBytesExact()},
      {key::Classes, std::move(byClassExact)},
      {key::ChangedWords, report.ChangedWords()},
      {key::ChangedBits, report.ChangedBits()},
  };
  return {
      {key::Exact, std::move(exact)},
      {key::MayHaveReadCache, report.MayHaveReadCache()},
      {key::ZerosVisible, !report.ZerosOnly()},
      {key::OkBytes, report.OkBytes()},
      {key::LostBytes, report.LostBytes()},
      {key::CheckedBytes, report.CheckedBytes()},
      {key::Classes, std::move(byClass)},
      {key::Extents, std::move(extents)},
      {key::ExtentsDropped, report.ExtentsDropped()},
      {key::Capacity, CapacityJson(report.Capacity())},
  };
}

// The exitStatus given here is what the test came to. The process can still end with another one,
// as main writes the picture after this summary and returns 1 if that fails and no signal came.
nlohmann::json JsonSummary(const RunReport& run, int exitStatus) {
  // All samples go in here, while FiguresOf first passes them through KeepWholeSeconds, so the
  // figures may cover fewer seconds than this list shows.
  nlohmann::json seconds = nlohmann::json::array();
  nlohmann::json offsets = nlohmann::json::array();
  for (const SecondSample& second : run.seconds) {
    seconds.push_back(second.bytes);
    offsets.push_back(second.reached);
  }
  nlohmann::json intervals = nlohmann::json::array();
  for (const IntervalSample& interval : run.intervals) {
    intervals.push_back({
        {key::Seconds, interval.seconds},
        {key::Bytes, interval.bytes},
        {key::BytesPerSecond, interval.bytesPerSecond},
    });
  }
  // 1500 ms gives 1.5; the speed below is worked out from the milliseconds, not from this value.
  const double elapsedSeconds = static_cast<double>(run.elapsedMs) / 1000.0;
  nlohmann::json summary = {
      {key::Command, run.command},
      {key::Version, ProgramVersion},
      {key::ExitStatus, exitStatus},
      {key::Stopped, run.stopped},
      {key::Signal, run.signal != 0 ? nlohmann::json(SignalName(run.signal)) : nullptr},
      {key::LeftBehind, run.leftBehind},
      {key::RunState, run.shown.runState},
      {key::TotalBytes, run.shown.totalBytes},
      {key::BytesMoved, run.bytesMoved},
      {key::TotalSize, run.shown.totalSize},
      {key::TotalSizeBytes, run.totalSize ? nlohmann::json(*run.totalSize) : nullptr},
      {key::Speed, run.shown.speed},
      {key::SpeedBytesPerSecond, BytesPerSecond(run.bytesMoved, run.elapsedMs)},
      {key::ElapsedSeconds, elapsedSeconds},
      {key::Seconds, std::move(seconds)},
      {key::Intervals, std::move(intervals)},
      {key::IntervalLines, run.intervalLines},
      {key::Lines, run.shown.lines},
      {key::LineCount, run.shown.lineCount},
      {key::Boxes, BoxesJson(run.shown.boxes)},
      {key::BoxCounts, BoxCountsJson(run.shown.boxCounts)},
      {key::Settings, RunSettingsJson(run.settings)},
      {key::BlocksInFlight, run.outcome.blocksInFlight},
  };
  // The offsets are collected for each run but published only for commands that move along the
  // file.
  if (MovesAlongTheFile(run.command)) summary[key::SecondOffsets] = std::move(offsets);
  if (const std::string reads = VerifyReadsOf(run); !reads.empty()) {
    summary[key::Settings][key::VerifyReads] = reads;
  }
  // A key that FiguresJson shares with the summary takes the value from FiguresJson, as update
  // overwrites.
  summary.update(report::FiguresJson(FiguresOf(run)));
  if (run.outcome.damage) {
    summary[key::Damage] = DamageJson(*run.outcome.damage);
    const MediumSize medium = MediumSizeOf(run.outcome, run.announcedBytes);
    // Changes the capacity inside the summary in place, so the damage must be stored first. A null
    // capacity stays null, while the medium's sizes are still given under their own key.
    AddMediumSize(summary[key::Damage][key::Capacity], medium);
    summary[key::Medium] = MediumJson(medium);
  }
  // Does not depend on damage: either key can be present without the other.
  if (run.durability) {
    summary[key::Durability] = {
        {key::AcknowledgedBytes, run.durability->acknowledgedBytes},
        {key::AcknowledgedLostBytes, run.durability->acknowledgedLostBytes},
        {key::UnacknowledgedBytes, run.durability->unacknowledgedBytes},
        {key::UnacknowledgedLostBytes, run.durability->unacknowledgedLostBytes},
        {key::FlushHonest, run.durability->FlushHonest()},
    };
  }
  return summary;
}

}  // namespace disktest::cli
