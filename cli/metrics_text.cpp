/*
 * Renders test results as text for a metrics collector in two passes. MetricsText first turns each
 * target's result into Figures and a label string, then walks the families table, letting each
 * family pick its samples out of those figures. A figure that a test does not measure stays none
 * and yields no sample, which differs from a measured 0. The three lists of targets, figures and
 * labels run in step, joined by index.
 */
#include "cli/metrics_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "cli/probe_text.h"
#include "cli/utf8_text.h"
#include "core/damage_report.h"
#include "core/medium_size.h"

namespace disktest::cli {
namespace {

// One target's figures, each none where its test does not measure it.
struct Figures {
  // Filled for runs and for probes alike; left none where the result holds no report.
  std::optional<std::int64_t> movedBytes;
  std::optional<std::int64_t> checkedBytes;
  std::optional<std::int64_t> okBytes;
  // Class name and its bytes, in output order. A class with 0 bytes is kept, so its series does
  // not vanish when nothing is lost.
  std::vector<std::pair<std::string, std::int64_t>> lostByClass;
  std::optional<bool> fake;
  std::optional<std::int64_t> realBytes;       // what a fake medium holds, where known
  std::optional<std::int64_t> announcedBytes;  // what it announces
  std::optional<double> bytesPerSecond;
  std::optional<double> elapsedSeconds;
};

// Without a damage report just the moved bytes, speed and time are set: such a run gives no
// checked, lost or capacity samples, rather than zeros that would read as a clean check.
Figures RunFigures(const RunReport& run) {
  Figures figures;
  figures.movedBytes = run.bytesMoved;
  figures.bytesPerSecond = static_cast<double>(BytesPerSecond(run.bytesMoved, run.elapsedMs));
  // Milliseconds to seconds: 1500 gives 1.5.
  figures.elapsedSeconds = static_cast<double>(run.elapsedMs) / 1000.0;
  if (!run.outcome.damage) return figures;
  const DamageReport& damage = *run.outcome.damage;
  figures.checkedBytes = damage.CheckedBytes();
  figures.okBytes = damage.OkBytes();
  for (const DamageClass kind : AllDamageClasses) {
    figures.lostByClass.emplace_back(DamageClassName(kind), damage.ClassBytes(kind));
  }
  const std::optional<CapacityVerdict> capacity = damage.Capacity();
  const MediumSize medium = MediumSizeOf(run.outcome, run.announcedBytes);
  // With a damage report, no capacity verdict means false, which is written as 0; none is kept for
  // runs without such a report.
  figures.fake = capacity.has_value();
  figures.announcedBytes = medium.announcedBytes;
  // The size worked out for the medium goes first; the verdict's own figure is the fallback.
  if (capacity) figures.realBytes = medium.holdsBytes.value_or(capacity->realBytes);
  return figures;
}

// The probe checks places, not a file: a place read back as written is OK, any other finding
// is lost under its own name.
Figures ProbeFigures(const ProbeReport& probe) {
  // A finding missing from this list would still count as checked below, yet show up in no class;
  // a new ProbeFinding belongs here too.
  constexpr std::array lostFindings = {ProbeFinding::Unreadable, ProbeFinding::WriteFailed,
                                       ProbeFinding::Zeros,      ProbeFinding::Ones,
                                       ProbeFinding::Stale,      ProbeFinding::Moved,
                                       ProbeFinding::Changed};
  Figures figures;
  figures.movedBytes = probe.bytesWritten + probe.bytesRead;
  figures.elapsedSeconds = probe.seconds;
  std::int64_t checked = 0;
  std::int64_t ok = 0;
  // Three places of 4096 bytes, two Good and one Zeros, give 12288 checked, 8192 ok and 4096 lost
  // under the name of Zeros. Speed is not set, so a probe has no speed sample.
  for (const ProbePlace& place : probe.places) {
    checked += place.length;
    if (place.found.finding == ProbeFinding::Good) ok += place.length;
  }
  figures.checkedBytes = checked;
  figures.okBytes = ok;
  for (const ProbeFinding finding : lostFindings) {
    std::int64_t bytes = 0;
    for (const ProbePlace& place : probe.places) {
      if (place.found.finding == finding) bytes += place.length;
    }
    figures.lostByClass.emplace_back(ProbeFindingName(finding), bytes);
  }
  figures.fake = probe.kind == ProbeKind::Wraps || probe.kind == ProbeKind::Drops;
  figures.announcedBytes = probe.announcedBytes;
  // Set for a fake medium alone, as in RunFigures, so a genuine one has no real-bytes sample.
  if (*figures.fake) figures.realBytes = probe.usableBytes;
  return figures;
}

Figures FiguresOf(const MetricsResult& result) {
  if (const auto* run = std::get_if<std::reference_wrapper<const RunReport>>(&result)) {
    return RunFigures(*run);
  }
  if (const auto* probe = std::get_if<std::reference_wrapper<const ProbeReport>>(&result)) {
    return ProbeFigures(*probe);
  }
  // No report: the empty figures silence the families that read them, while exit status and end
  // time come from the target itself and are still written.
  return {};
}

// Two overloads, so a plain int would be ambiguous between them; callers convert it to
// std::int64_t first.
std::string Number(std::int64_t value) { return std::to_string(value); }

// The shortest text that reads back as the same double; the format's own words for the rest.
std::string Number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 suffice and the error code needs no look.
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

template <typename Value>
std::optional<std::string> NumberOf(const std::optional<Value>& value) {
  if (!value) return std::nullopt;
  return Number(*value);
}

struct Sample {
  // Starts with its own comma because it is appended straight after the target's labels.
  std::string extraLabels;  // ",class=\"zeroed\"" or empty
  std::string value;
};

struct Family {
  std::string_view name;
  std::string_view help;
  // A plain function pointer, so the lambdas in the table must capture nothing.
  std::vector<Sample> (*samples)(const MetricsTarget& target, const Figures& figures);
};

std::vector<Sample> One(std::optional<std::string> value) {
  if (!value) return {};
  return {{{}, std::move(*value)}};
}

// The order here is the order of the output. Names and help texts go out unescaped, so they must
// hold no line feed or backslash.
constexpr Family families[] = {
    {"disktest_exit_status", "Exit status of the test: 0 passed, 1 failed, 128+N ended by signal N.",
     [](const MetricsTarget& target, const Figures&) { return One(Number(std::int64_t{target.exitStatus})); }},
    {"disktest_end_timestamp_seconds", "When the test ended, in seconds since 1970 (UTC).",
     [](const MetricsTarget& target, const Figures&) { return One(Number(target.endedAtSeconds)); }},
    {"disktest_elapsed_seconds", "How long the test ran.",
     [](const MetricsTarget&, const Figures& figures) { return One(NumberOf(figures.elapsedSeconds)); }},
    {"disktest_moved_bytes", "Bytes the test wrote and read.",
     [](const MetricsTarget&, const Figures& figures) { return One(NumberOf(figures.movedBytes)); }},
    {"disktest_speed_bytes_per_second", "Average speed of the test.",
     [](const MetricsTarget&, const Figures& figures) { return One(NumberOf(figures.bytesPerSecond)); }},
    {"disktest_checked_bytes", "Bytes read back and compared with what was written.",
     [](const MetricsTarget&, const Figures& figures) { return One(NumberOf(figures.checkedBytes)); }},
    {"disktest_ok_bytes", "Checked bytes that came back as written.",
     [](const MetricsTarget&, const Figures& figures) { return One(NumberOf(figures.okBytes)); }},
    {"disktest_lost_bytes", "Checked bytes that did not come back as written, by class of damage.",
     [](const MetricsTarget&, const Figures& figures) {
       std::vector<Sample> samples;
       for (const auto& [name, bytes] : figures.lostByClass) {
         samples.push_back({",class=\"" + EscapedLabelValue(name) + "\"", Number(bytes)});
       }
       return samples;
     }},
    {"disktest_capacity_fake", "1 when the medium holds less than it announces, else 0.",
     [](const MetricsTarget&, const Figures& figures) {
       if (!figures.fake) return std::vector<Sample>{};
       return One(Number(std::int64_t{*figures.fake ? 1 : 0}));
     }},
    {"disktest_capacity_real_bytes", "What a fake medium really holds.",
     [](const MetricsTarget&, const Figures& figures) { return One(NumberOf(figures.realBytes)); }},
    {"disktest_capacity_announced_bytes", "What the medium or its file system announces.",
     [](const MetricsTarget&, const Figures& figures) { return One(NumberOf(figures.announcedBytes)); }},
};

}  // namespace

std::string EscapedLabelValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  // Each turn moves on by at least one byte. A bad byte is replaced alone, so two in a row give
  // two U+FFFD, and reading resumes at the next byte.
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t length = Utf8SequenceLength(value.substr(at));
    if (length == 0) {
      escaped += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    // Looking at the first byte is enough: the three escaped characters are single ASCII bytes,
    // which never begin a longer UTF-8 sequence. So a"b becomes a\"b, while a two-byte letter is
    // copied whole.
    const char c = value[at];
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped.append(value.substr(at, length));
    }
    at += length;
  }
  return escaped;
}

std::string MetricsText(std::string_view host, std::span<const MetricsTarget> targets) {
  std::vector<Figures> figures;
  std::vector<std::string> labels;
  for (const MetricsTarget& target : targets) {
    figures.push_back(FiguresOf(target.result));
    // Built once per target and shared by its samples, for example
    // host="h",target="/dev/sdb",test="probe".
    std::string text = "host=\"" + EscapedLabelValue(host) + "\",target=\"" +
                       EscapedLabelValue(target.target) + "\"";
    if (target.serial) text += ",serial=\"" + EscapedLabelValue(*target.serial) + "\"";
    text += ",test=\"" + EscapedLabelValue(target.test) + "\"";
    labels.push_back(std::move(text));
  }
  std::string text;
  // Families outside, targets inside: the format wants a family's samples together under one HELP
  // and TYPE, even with several targets.
  for (const Family& family : families) {
    std::string lines;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      for (const Sample& sample : family.samples(targets[i], figures[i])) {
        lines.append(family.name).append("{").append(labels[i]).append(sample.extraLabels);
        lines.append("} ").append(sample.value).append("\n");
      }
    }
    // The samples are gathered before the heading, so a family without any leaves no bare HELP and
    // TYPE behind.
    if (lines.empty()) continue;
    text.append("# HELP ").append(family.name).append(" ").append(family.help).append("\n");
    text.append("# TYPE ").append(family.name).append(" gauge\n");
    text += lines;
  }
  return text;
}

}  // namespace disktest::cli
