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
      {"kind", verdict->kind == CapacityVerdict::Kind::Wraps ? "wraps" : "drops"},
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

// In whole numbers, saturating, so no speed can overflow; 0 when no time was measured.
std::int64_t BytesPerSecond(std::int64_t bytes, std::int64_t elapsedMs) {
  if (elapsedMs <= 0 || bytes <= 0) return 0;
  const std::int64_t whole = bytes / elapsedMs;
  if (whole >= INT64_MAX / 1000) return INT64_MAX;
  return whole * 1000 + bytes % elapsedMs * 1000 / elapsedMs;
}

}  // namespace

bool MovesAlongTheFile(const std::string& command) {
  return command == "write" || command == "verify" || command == "cycle" || command == "check";
}

report::RunFigures FiguresOf(const RunResult& result, bool alongTheFile) {
  std::vector<std::int64_t> bytes;
  std::vector<std::int64_t> offsets;
  for (const SecondSample& second : result.seconds) {
    bytes.push_back(second.bytes);
    if (alongTheFile) offsets.push_back(second.reached);
  }
  report::KeepWholeSeconds(bytes, offsets, result.elapsedMs);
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

nlohmann::json JsonSummary(const CliOptions& options, const RunRecord& state,
                           const TerminalWindow& window, const TerminalOutput& output,
                           const RunResult& result, int exitStatus) {
  nlohmann::json boxes = nlohmann::json::array();
  for (const ShownBox& box : output.Boxes()) {
    boxes.push_back({{"caption", box.caption}, {"text", box.text}});
  }
  nlohmann::json boxCounts = nlohmann::json::array();
  for (const BoxCount& counted : output.BoxCounts()) {
    boxCounts.push_back(
        {{"caption", counted.box.caption}, {"text", counted.box.text}, {"count", counted.count}});
  }
  nlohmann::json seconds = nlohmann::json::array();
  nlohmann::json offsets = nlohmann::json::array();
  for (const SecondSample& second : result.seconds) {
    seconds.push_back(second.bytes);
    offsets.push_back(second.reached);
  }
  const bool alongTheFile = MovesAlongTheFile(options.command);
  nlohmann::json intervals = nlohmann::json::array();
  for (const IntervalSample& interval : result.intervals) {
    intervals.push_back({
        {"seconds", interval.seconds},
        {"bytes", interval.bytes},
        {"bytes_per_second", interval.bytesPerSecond},
    });
  }
  const double elapsedSeconds = static_cast<double>(result.elapsedMs) / 1000.0;
  nlohmann::json summary = {
      {"command", options.command},
      {"version", ProgramVersion},
      {"exit_status", exitStatus},
      {"stopped", result.stopped},
      {"signal", result.signal != 0 ? nlohmann::json(SignalName(result.signal)) : nullptr},
      {"left_behind", result.leftBehind},
      {"run_state", state.RunState.load()},
      {"total_bytes", state.TotalBytes.load()},
      {"bytes_moved", result.bytesMoved},
      {"total_size", window.Text(Control::Total_Size)},
      {"total_size_bytes", result.totalSize ? nlohmann::json(*result.totalSize) : nullptr},
      {"speed", window.Text(Control::Speed)},
      {"speed_bytes_per_second", BytesPerSecond(result.bytesMoved, result.elapsedMs)},
      {"elapsed_seconds", elapsedSeconds},
      {"seconds", std::move(seconds)},
      {"intervals", std::move(intervals)},
      {"interval_lines", result.intervalLines},
      {"lines", output.Lines()},
      {"line_count", output.LineCount()},
      {"boxes", std::move(boxes)},
      {"box_counts", std::move(boxCounts)},
      {"settings", RunSettingsJson(options)},
  };
  if (alongTheFile) summary["second_offsets"] = std::move(offsets);
  // How the verify read: the cycle and check decide it as they run, so the options cannot say.
  if (result.outcome.damage) {
    summary["settings"]["verify_reads"] = result.unbuffered ? "unbuffered" : "cached";
  }
  summary.update(report::FiguresJson(FiguresOf(result, alongTheFile)));
  if (result.outcome.damage) {
    summary["damage"] = DamageJson(*result.outcome.damage);
    const MediumSize medium = MediumSizeOf(result.outcome, result.announcedBytes);
    AddMediumSize(summary["damage"]["capacity"], medium);
    summary["medium"] = MediumJson(medium);
  }
  return summary;
}

}  // namespace disktest::cli
