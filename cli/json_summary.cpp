#include "cli/json_summary.h"

#include <cstdint>

#include "cli/ending_signals.h"
#include "cli/run_settings_json.h"
#include "core/medium_size.h"
#include "core/program_version.h"
#include "report/run_figures.h"
#include "report/whole_seconds.h"

namespace disktest::cli {
namespace {

nlohmann::json CapacityJson(const std::optional<CapacityVerdict>& verdict) {
  if (!verdict) return nullptr;
  return {
      {"real_bytes", verdict->realBytes},
      {"lost_from_offset", verdict->lostFromOffset},
      {"kind", CapacityKindName(verdict->kind)},
  };
}

nlohmann::json Optional(const std::optional<std::int64_t>& bytes) {
  return bytes ? nlohmann::json(*bytes) : nlohmann::json(nullptr);
}

nlohmann::json MediumJson(const MediumSize& medium) {
  return {{"announced_bytes", Optional(medium.announcedBytes)},
          {"in_use_beside_at_write", Optional(medium.besideAtWrite)},
          {"holds_bytes", Optional(medium.holdsBytes)}};
}

// Beside "real_bytes", whose meaning depends on the kind (a wrap's period, or for a medium that
// drops the check file's offset), keys that say what each figure is.
void AddMediumSize(nlohmann::json& capacity, const MediumSize& medium) {
  if (capacity.is_null()) return;
  capacity["lost_from_check_file_offset"] = capacity["lost_from_offset"];
  capacity["medium_bytes"] = Optional(medium.holdsBytes);
}

nlohmann::json BoxesJson(const std::vector<CountedBox>& boxes) {
  nlohmann::json list = nlohmann::json::array();
  for (const CountedBox& box : boxes) list.push_back({{"caption", box.caption}, {"text", box.text}});
  return list;
}

nlohmann::json BoxCountsJson(const std::vector<CountedBox>& boxes) {
  nlohmann::json list = nlohmann::json::array();
  for (const CountedBox& box : boxes) {
    list.push_back({{"caption", box.caption}, {"text", box.text}, {"count", box.count}});
  }
  return list;
}

}  // namespace

report::RunFigures FiguresOf(const RunReport& run) {
  const bool alongTheFile = MovesAlongTheFile(run.command);
  std::vector<std::int64_t> bytes;
  std::vector<std::int64_t> offsets;
  for (const SecondSample& second : run.seconds) {
    bytes.push_back(second.bytes);
    if (alongTheFile) offsets.push_back(second.reached);
  }
  report::KeepWholeSeconds(bytes, offsets, run.elapsedMs);
  return report::ComputeRunFigures(bytes, offsets);
}

nlohmann::json DamageJson(const DamageReport& report) {
  nlohmann::json byClass = nlohmann::json::object();
  for (const DamageClass kind : AllDamageClasses) {
    byClass[std::string(DamageClassName(kind))] = report.ClassBytes(kind);
  }
  nlohmann::json extents = nlohmann::json::array();
  for (const DamageExtent& extent : report.Extents()) {
    nlohmann::json entry = {
        {"offset", extent.offset},
        {"bytes", extent.bytes},
        {"class", DamageClassName(extent.kind)},
    };
    if (extent.sourceOffset) entry["source_offset"] = *extent.sourceOffset;
    extents.push_back(std::move(entry));
  }
  nlohmann::json byClassExact = nlohmann::json::object();
  for (const DamageClass kind : AllDamageClasses) {
    byClassExact[std::string(DamageClassName(kind))] = report.ClassBytesExact(kind);
  }
  nlohmann::json exact = {
      {"compared_bytes", report.ComparedBytes()},
      {"good_bytes", report.GoodBytesExact()},
      {"lost_bytes", report.LostBytesExact()},
      {"classes", std::move(byClassExact)},
      {"changed_words", report.ChangedWords()},
      {"changed_bits", report.ChangedBits()},
  };
  return {
      {"exact", std::move(exact)},
      {"may_have_read_cache", report.MayHaveReadCache()},
      {"zeros_visible", !report.ZerosOnly()},
      {"ok_bytes", report.OkBytes()},
      {"lost_bytes", report.LostBytes()},
      {"checked_bytes", report.CheckedBytes()},
      {"classes", std::move(byClass)},
      {"extents", std::move(extents)},
      {"extents_dropped", report.ExtentsDropped()},
      {"capacity", CapacityJson(report.Capacity())},
  };
}

nlohmann::json JsonSummary(const RunReport& run, int exitStatus) {
  nlohmann::json seconds = nlohmann::json::array();
  nlohmann::json offsets = nlohmann::json::array();
  for (const SecondSample& second : run.seconds) {
    seconds.push_back(second.bytes);
    offsets.push_back(second.reached);
  }
  nlohmann::json intervals = nlohmann::json::array();
  for (const IntervalSample& interval : run.intervals) {
    intervals.push_back({
        {"seconds", interval.seconds},
        {"bytes", interval.bytes},
        {"bytes_per_second", interval.bytesPerSecond},
    });
  }
  const double elapsedSeconds = static_cast<double>(run.elapsedMs) / 1000.0;
  nlohmann::json summary = {
      {"command", run.command},
      {"version", ProgramVersion},
      {"exit_status", exitStatus},
      {"stopped", run.stopped},
      {"signal", run.signal != 0 ? nlohmann::json(SignalName(run.signal)) : nullptr},
      {"left_behind", run.leftBehind},
      {"run_state", run.shown.runState},
      {"total_bytes", run.shown.totalBytes},
      {"bytes_moved", run.bytesMoved},
      {"total_size", run.shown.totalSize},
      {"total_size_bytes", run.totalSize ? nlohmann::json(*run.totalSize) : nullptr},
      {"speed", run.shown.speed},
      {"speed_bytes_per_second", BytesPerSecond(run.bytesMoved, run.elapsedMs)},
      {"elapsed_seconds", elapsedSeconds},
      {"seconds", std::move(seconds)},
      {"intervals", std::move(intervals)},
      {"interval_lines", run.intervalLines},
      {"lines", run.shown.lines},
      {"line_count", run.shown.lineCount},
      {"boxes", BoxesJson(run.shown.boxes)},
      {"box_counts", BoxCountsJson(run.shown.boxCounts)},
      {"settings", RunSettingsJson(run.settings)},
  };
  if (MovesAlongTheFile(run.command)) summary["second_offsets"] = std::move(offsets);
  // How the verify read: the cycle and check decide it as they run, so the options cannot say.
  if (run.outcome.damage) {
    summary["settings"]["verify_reads"] = run.unbuffered ? "unbuffered" : "cached";
  }
  summary.update(report::FiguresJson(FiguresOf(run)));
  if (run.outcome.damage) {
    summary["damage"] = DamageJson(*run.outcome.damage);
    const MediumSize medium = MediumSizeOf(run.outcome, run.announcedBytes);
    AddMediumSize(summary["damage"]["capacity"], medium);
    summary["medium"] = MediumJson(medium);
  }
  return summary;
}

}  // namespace disktest::cli
