/*
 * Turns a run into a RunSummary, either from a report in memory or from saved JSON text.
 * ReadRunSummary parses under bounds on depth and number of values, then ReadRun checks each field
 * it uses, going to ReadProbe for a probe and to ReadDamage for a damage object. The helpers throw
 * a Problem at the first bad field, and ReadRunSummary turns it into a one-line message.
 * ReadRunReport fills the same fields without JSON and shares the caption and whole-second steps,
 * so both sources give alike pictures. The series must be complete before it is cut to whole
 * seconds.
 */
#include "report/run_summary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/medium_size.h"
#include "report/summary_keys.h"
#include "report/whole_seconds.h"

namespace disktest::report {
namespace {

using nlohmann::json;

// The commands ReadRun accepts as tests. "probe" is absent because ReadRun hands it to ReadProbe
// before it looks here.
constexpr std::array<std::string_view, 6> runCommands = {"write", "verify", "random", "replay",
                                                         "cycle",  "check"};
// Far beyond any medium, far inside the 64-bit range.
constexpr double largestCount = 4.0e18;
// A run's summary nests four deep (the summary, damage, extents, an extent).
constexpr int deepestNesting = 16;
// Every number, text, list and object counts: four million hold the seconds and offsets of
// three weeks, and keep the parsed document near 100 MB.
constexpr std::size_t mostValues = 4u << 20;
// The extents a verify keeps; those beyond count as dropped, as the verify counts its own.
constexpr std::size_t mostExtents = DamageReport::ExtentLimit;

// What is wrong with the input, without the common prefix that NotARunSummary adds. It is thrown
// as it is and does not derive from std::exception, so a handler for that type would miss it.
struct Problem {
  std::string text;
};

// Takes a JSON number from 0 to largestCount, and gives none for other types, negatives and larger
// values.
std::optional<std::int64_t> CountOf(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  // The range is checked before the cast below, because converting a double outside the 64-bit
  // range is undefined.
  if (!std::isfinite(number) || number < 0 || number > largestCount) return std::nullopt;
  // A fraction is cut off, so 3.9 becomes 3. An integer is read again as an integer, since a
  // double would round the digits of one above 2^53.
  return value.is_number_float() ? static_cast<std::int64_t>(number) : value.get<std::int64_t>();
}

// where is a ready prefix such as "damage extent 3: ", or empty for a key of the summary itself.
Problem NotACount(const std::string& where, const char* key) {
  return Problem{where + "\"" + key + "\" is not a count of bytes"};
}

std::string NotARunSummary(const Problem& problem) {
  return "not a run summary of disktest-cli: " + problem.text;
}

// A missing key and a bad value are refused alike, so this is for required fields; callers test
// optional ones with contains first.
std::int64_t Count(const json& parent, const char* key, const std::string& where) {
  const auto found = parent.find(key);
  const std::optional<std::int64_t> count =
      found == parent.end() ? std::nullopt : CountOf(*found);
  if (!count) throw NotACount(where, key);
  return *count;
}

// The key must be present: at() would throw the library's own exception, which ReadRunSummary does
// not catch. One bad entry refuses the whole list, because dropping it would shift every later
// second.
std::vector<std::int64_t> Counts(const json& parent, const char* key) {
  const json& list = parent.at(key);
  if (!list.is_array()) throw Problem{std::string("\"") + key + "\" is not a list of numbers"};
  std::vector<std::int64_t> values;
  values.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::optional<std::int64_t> count = CountOf(list[i]);
    if (!count) {
      throw Problem{std::string("\"") + key + "\" entry " + std::to_string(i) +
                    " is not a count of bytes"};
    }
    values.push_back(*count);
  }
  return values;
}

// A number is given as its JSON text, so 4096 reads "4096"; a missing key or another type gives an
// empty text, which the caption leaves out.
std::string Text(const json& settings, const char* key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number()) return found->dump();
  return {};
}

// A missing key or a value that is not a boolean counts as false.
bool Flag(const json& settings, const char* key) {
  const auto found = settings.find(key);
  return found != settings.end() && found->is_boolean() && found->get<bool>();
}

// The settings that matter for command, as its picture's caption says them; verifyReads says
// how a verify read ("cached" or "unbuffered"), empty where the run did not say.
std::string SettingsText(const std::string& command, const SettingsAsGiven& given,
                         const std::string& verifyReads) {
  // Parts are joined by ", " and empty ones vanish. A cycle with block "1 MiB", cached writes and
  // unbuffered verify reads gives "block 1 MiB, write cached, verify unbuffered".
  std::string text;
  const auto add = [&](const std::string& part) {
    if (part.empty()) return;
    text += text.empty() ? part : ", " + part;
  };
  const auto named = [&](const char* label, const std::string& value) {
    if (!value.empty()) add(std::string(label) + " " + value);
  };
  if (command == "random" || command == "replay") {
    named("target", given.target);
    if (command == "random") named("request", given.request);
  } else {
    named("block", given.block);
    named("increment", given.increment);
    named("size", given.size.value_or(""));
  }
  const std::string reads = given.unbuffered ? "unbuffered" : "cached";
  // Random and replay mention their reads only when unbuffered, while the other commands name the
  // mode either way. A verify that did not say how it read falls back to the unbuffered setting.
  if (command == "random" || command == "replay") {
    if (reads == "unbuffered") add(reads);
  } else if (command == "write" || (command == "verify" && verifyReads.empty())) {
    add(reads);
  } else if (command == "verify") {
    add(verifyReads);
  } else {
    // Cycle and check both write and verify, and the two may differ, so each mode carries its own
    // label.
    add("write " + reads);
    if (!verifyReads.empty()) add("verify " + verifyReads);
  }
  if (given.writeThrough) add("write-through");
  if (given.randomAccess) add("random-access");
  return text;
}

// A saved summary's settings caption; none without its settings.
std::string SavedSettingsText(const std::string& command, const json& summary) {
  // Missing settings cost only the caption; the summary is still read.
  const auto found = summary.find(key::Settings);
  if (found == summary.end() || !found->is_object()) return {};
  const json& settings = *found;
  SettingsAsGiven given;
  given.block = Text(settings, key::Block);
  given.increment = Text(settings, key::Increment);
  given.request = Text(settings, key::Request);
  given.target = Text(settings, key::Target);
  given.size = Text(settings, key::Size);
  given.unbuffered = Flag(settings, key::Unbuffered);
  given.writeThrough = Flag(settings, key::WriteThrough);
  given.randomAccess = Flag(settings, key::RandomAccess);
  return SettingsText(command, given, Text(settings, key::VerifyReads));
}

// The part after the last whole second, when KeepWholeSeconds will leave it out: each report
// comes a little over a second after the one before, so the part lasted what the whole
// seconds leave of the elapsed time.
std::optional<PartialSecond> LastPart(const std::vector<std::int64_t>& seconds,
                                      const std::vector<std::int64_t>& offsets,
                                      std::int64_t elapsedMs) {
  const auto samples = static_cast<std::int64_t>(seconds.size());
  // When the elapsed time covers every sample as a whole second, there is no part to split off. A
  // lone sample is left alone too.
  if (samples < 2 || elapsedMs / 1000 >= samples) return std::nullopt;
  // With 11 samples and 10400 ms, ten whole seconds leave 400 ms. If the last sample moved
  // 20000000 bytes, its speed is 20000000 / 0.4 = 50000000 bytes per second.
  const std::int64_t partMs = elapsedMs - (samples - 1) * 1000;
  if (partMs <= 0 || partMs >= 1000) return std::nullopt;
  PartialSecond part;
  part.seconds = static_cast<double>(partMs) / 1000.0;
  part.bytesPerSecond = static_cast<double>(seconds.back()) / part.seconds;
  // A run measured by time has no offsets, so its part has none either.
  if (offsets.size() == seconds.size()) part.offset = offsets.back();
  return part;
}

// The series as whole seconds, the part after them kept apart, for a run that took elapsedMs.
void KeepWholeSecondsOf(RunSummary& run, std::int64_t elapsedMs) {
  // Must come before KeepWholeSeconds, which may remove the last sample that LastPart reads.
  run.lastPart = LastPart(run.seconds, run.secondOffsets, elapsedMs);
  KeepWholeSeconds(run.seconds, run.secondOffsets, elapsedMs);
}

// The medium's size travels beside the report because RunSummary keeps it in a field of its own.
struct ReadDamageReport {
  DamageReport damage;
  std::optional<std::int64_t> mediumBytes;
};

// Builds a SavedDamage field by field and restores the report from it at the end, so a Problem on
// the way leaves no half-read report.
ReadDamageReport ReadDamage(const json& damage) {
  if (!damage.is_object()) throw Problem{"\"damage\" is not an object"};
  SavedDamage saved;
  saved.checkedBytes = Count(damage, key::CheckedBytes, "damage: ");
  saved.okBytes = Count(damage, key::OkBytes, "damage: ");
  saved.lostBytes = Count(damage, key::LostBytes, "damage: ");
  if (damage.contains(key::ExtentsDropped)) {
    saved.extentsDropped = Count(damage, key::ExtentsDropped, "damage: ");
  }
  const auto extents = damage.find(key::Extents);
  if (extents == damage.end() || !extents->is_array()) {
    throw Problem{"damage: \"extents\" is not a list"};
  }
  const std::size_t kept = std::min(extents->size(), mostExtents);
  // Entries past the limit are added to what the summary itself says was dropped: 5 too many on a
  // saved 2 give 7. The sum fits, since a count ends at 4.0e18 and the parser bounds the list. The
  // entries left out are not checked.
  saved.extentsDropped += static_cast<std::int64_t>(extents->size() - kept);
  for (std::size_t i = 0; i < kept; ++i) {
    const json& entry = (*extents)[i];
    const std::string where = "damage extent " + std::to_string(i) + ": ";
    if (!entry.is_object()) throw Problem{where + "not an object"};
    DamageExtent extent;
    extent.offset = Count(entry, key::Offset, where);
    extent.bytes = Count(entry, key::Bytes, where);
    const auto kind = entry.find(key::Class);
    if (kind == entry.end() || !kind->is_string()) throw Problem{where + "\"class\" is not a text"};
    const std::optional<DamageClass> named = DamageClassNamed(kind->get<std::string>());
    if (!named) throw Problem{where + "\"class\" is not a class of damage"};
    extent.kind = *named;
    // A null source offset means the same as a missing one.
    if (entry.contains(key::SourceOffset) && !entry.at(key::SourceOffset).is_null()) {
      extent.sourceOffset = Count(entry, key::SourceOffset, where);
    }
    saved.extents.push_back(extent);
  }
  std::optional<std::int64_t> mediumBytes;
  const auto capacity = damage.find(key::Capacity);
  // A null or missing capacity means no verdict. When there is one, its kind and both offsets are
  // required, and only the medium's size may be missing or null.
  if (capacity != damage.end() && !capacity->is_null()) {
    if (!capacity->is_object()) throw Problem{"damage: \"capacity\" is neither null nor an object"};
    const auto kind = capacity->find(key::Kind);
    if (kind == capacity->end() || !kind->is_string()) {
      throw Problem{"damage capacity: \"kind\" is not a text"};
    }
    const std::optional<CapacityVerdict::Kind> named =
        CapacityKindNamed(kind->get<std::string>());
    if (!named) throw Problem{"damage capacity: \"kind\" is neither \"wraps\" nor \"drops\""};
    saved.capacity = CapacityVerdict{*named, Count(*capacity, key::RealBytes, "damage capacity: "),
                                     Count(*capacity, key::LostFromOffset, "damage capacity: ")};
    if (capacity->contains(key::MediumBytes) && !capacity->at(key::MediumBytes).is_null()) {
      mediumBytes = Count(*capacity, key::MediumBytes, "damage capacity: ");
    }
  }
  return {DamageReport::Restored(std::move(saved)), mediumBytes};
}

// The summary's exit status; a hostile one is kept in 0 to 255, the range of an exit status.
int SavedExitStatus(const json& summary) {
  if (!summary.contains(key::ExitStatus) || !summary.at(key::ExitStatus).is_number_integer()) {
    throw Problem{"it has no \"exit_status\""};
  }
  // Clamped while still 64 bits wide, so the narrowing to int cannot change it: 300 becomes 255
  // and -1 becomes 0.
  return static_cast<int>(
      std::clamp<std::int64_t>(summary.at(key::ExitStatus).get<std::int64_t>(), 0, 255));
}

// A probe's summary: its verdict and its target, beside the exit status.
RunSummary ReadProbe(const json& summary) {
  RunSummary run;
  run.command = "probe";
  run.exitStatus = SavedExitStatus(summary);
  const auto kind = summary.find(key::Kind);
  if (kind == summary.end() || !kind->is_string()) throw Problem{"\"kind\" is not a text"};
  ProbeVerdict verdict;
  verdict.kind = kind->get<std::string>();
  // An unknown kind is refused here because RunVerdict takes whatever is neither "real" nor
  // "damaged" for a fake medium.
  if (verdict.kind != "real" && verdict.kind != "wraps" && verdict.kind != "drops" &&
      verdict.kind != "damaged") {
    throw Problem{"\"kind\" is not a probe's verdict"};
  }
  verdict.announcedBytes = Count(summary, key::AnnouncedBytes, "");
  verdict.usableBytes = Count(summary, key::UsableBytes, "");
  run.probe = verdict;
  const std::string target = Text(summary, key::Target);
  if (!target.empty()) run.settings = "target " + target;
  return run;
}

// Checks in order and stops at the first problem. The type check comes first, since the lookups
// below need an object.
RunSummary ReadRun(const json& summary) {
  if (!summary.is_object()) throw Problem{"it is not a JSON object"};
  const auto command = summary.find(key::Command);
  if (command == summary.end() || !command->is_string()) {
    throw Problem{"it has no \"command\""};
  }
  if (command->get<std::string>() == "probe") return ReadProbe(summary);
  RunSummary run;
  run.command = command->get<std::string>();
  bool known = false;
  for (const std::string_view name : runCommands) known = known || name == run.command;
  if (!known) throw Problem{"its \"command\" \"" + run.command + "\" is not a test"};
  run.exitStatus = SavedExitStatus(summary);
  run.settings = SavedSettingsText(run.command, summary);
  if (const auto settings = summary.find(key::Settings);
      settings != summary.end() && settings->is_object()) {
    run.overDevice = Flag(*settings, key::OverDevice);
  }
  if (summary.contains(key::Seconds)) run.seconds = Counts(summary, key::Seconds);
  if (summary.contains(key::SecondOffsets)) {
    run.secondOffsets = Counts(summary, key::SecondOffsets);
    // Each offset belongs to the second at the same index, so offsets without seconds are refused
    // as well, unless both lists are empty.
    if (run.secondOffsets.size() != run.seconds.size()) {
      throw Problem{"\"second_offsets\" has " + std::to_string(run.secondOffsets.size()) +
                    " entries and \"seconds\" " + std::to_string(run.seconds.size())};
    }
  }
  if (summary.contains(key::ElapsedSeconds)) {
    const json& elapsed = summary.at(key::ElapsedSeconds);
    // The upper bound keeps the milliseconds in range: 4e15 seconds are 4e18 ms, below the 64-bit
    // limit of about 9.2e18.
    if (!elapsed.is_number() || elapsed.get<double>() < 0 || elapsed.get<double>() > 4e15) {
      throw Problem{"\"elapsed_seconds\" is not a number of seconds"};
    }
    // Both series are read by now, as this cuts them together. Without an elapsed time they stay
    // as saved.
    KeepWholeSecondsOf(run, std::llround(elapsed.get<double>() * 1000));
  }
  if (summary.contains(key::SpeedBytesPerSecond)) {
    run.averageBytesPerSecond =
        static_cast<double>(Count(summary, key::SpeedBytesPerSecond, ""));
  }
  // A missing size is accepted, but a null one is refused by Count.
  if (summary.contains(key::TotalSizeBytes)) {
    run.totalSizeBytes = Count(summary, key::TotalSizeBytes, "");
  }
  // Unlike the size, a null damage is accepted and means that the run has none.
  if (summary.contains(key::Damage) && !summary.at(key::Damage).is_null()) {
    ReadDamageReport read = ReadDamage(summary.at(key::Damage));
    run.damage = std::move(read.damage);
    run.mediumBytes = read.mediumBytes;
  }
  return run;
}

}  // namespace

SummaryReading ReadRunReport(const RunReport& report) {
  // A run that measured no size saves "total_size_bytes" as null, which a saved summary may
  // not hold: its picture is refused alike, whichever way it is read.
  if (!report.totalSize) return {std::nullopt, NotARunSummary(NotACount("", key::TotalSizeBytes))};
  RunSummary run;
  run.command = report.command;
  run.settings = SettingsText(report.command, report.settings, VerifyReadsOf(report));
  run.overDevice = report.settings.pattern == PatternPlace::Device;
  // Offsets are kept for all samples or for none, so the two series have equal lengths or the
  // offsets are empty.
  const bool alongTheFile = MovesAlongTheFile(report.command);
  for (const SecondSample& second : report.seconds) {
    run.seconds.push_back(second.bytes);
    if (alongTheFile) run.secondOffsets.push_back(second.reached);
  }
  KeepWholeSecondsOf(run, report.elapsedMs);
  run.averageBytesPerSecond =
      static_cast<double>(BytesPerSecond(report.bytesMoved, report.elapsedMs));
  run.totalSizeBytes = report.totalSize;
  if (report.outcome.damage) {
    run.damage = *report.outcome.damage;
    // The medium's size is set only beside a capacity verdict, as when a saved summary is read.
    if (run.damage->Capacity()) {
      run.mediumBytes = MediumSizeOf(report.outcome, report.announcedBytes).holdsBytes;
    }
  }
  return {std::move(run), {}};
}

SummaryReading ReadRunSummary(std::string_view text) {
  // The parser is told to stop at the first value beyond the bounds, before it grows the
  // document any further: a hostile file costs no more memory than a large real one.
  std::size_t values = 0;
  // Throws rather than returning false, because false would only discard the value and let the
  // parser go on.
  const json::parser_callback_t bounded = [&values](int depth, json::parse_event_t event,
                                                    json&) {
    if (depth > deepestNesting) throw Problem{"it nests deeper than a run summary does"};
    // Keys are free, but a list or object counts at its start and at its end: {"seconds":[1,2]}
    // counts 6. Three weeks are 1814400 seconds, so with offsets 3628800 numbers, below the limit
    // of 4194304.
    if (event != json::parse_event_t::key && ++values > mostValues) {
      throw Problem{"it holds more values than a run summary does"};
    }
    return true;
  };
  try {
    // The last argument makes malformed text yield a discarded value instead of an exception. A
    // Problem thrown by the callback still passes through to the handler below.
    const json parsed = json::parse(text, bounded, false);
    if (parsed.is_discarded()) {
      return {std::nullopt, NotARunSummary(Problem{"not JSON"})};
    }
    return {ReadRun(parsed), {}};
  } catch (const Problem& problem) {
    return {std::nullopt, NotARunSummary(problem)};
  }
}

std::string RunName(const RunSummary& run) {
  return run.label.empty() ? run.command : run.label + " " + run.command;
}

// The fallback covers the whole seconds only, without lastPart: 100, 200 and 300 give 200. The sum
// is a double because three entries near 4e18 would overflow 64 bits.
double AverageBytesPerSecond(const RunSummary& run) {
  if (run.averageBytesPerSecond) return *run.averageBytesPerSecond;
  if (run.seconds.empty()) return 0;
  double sum = 0;
  for (const std::int64_t value : run.seconds) sum += static_cast<double>(value);
  return sum / static_cast<double>(run.seconds.size());
}

}  // namespace disktest::report
