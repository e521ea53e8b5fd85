/*
 * Runs a probe of a device or image file from the open of its target to the exit status.
 * RunProbeCommand refuses an undo file that is already there, holds ending signals back and calls
 * ProbeAndPutBack, which opens the target, probes it and writes the saved blocks back through one
 * handle. The bad-block list, the map and the metrics come after the put-back, so a failure there
 * cannot keep the blocks from going back. A signal that arrived on the way decides the exit status
 * last.
 */
#include "cli/probe_command.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <variant>

#include "cli/ending_signals.h"
#include "cli/metrics_file.h"
#include "cli/picture_drawing.h"
#include "cli/probe_bad_blocks.h"
#include "cli/probe_json.h"
#include "cli/probe_restore.h"
#include "cli/probe_target.h"
#include "cli/probe_text.h"
#include "cli/report_command.h"
#include "cli/undo_file_name.h"
#include "platform/current_folder.h"
#include "platform/host/file_replacement.h"
#include "workers/probe.h"
#include "workers/undo_file.h"

namespace disktest::cli {

// Only the Stopped case reads signal; for the other cases its value does not matter.
std::string ProbeFailureText(const ProbeFailure& failure, int signal) {
  switch (failure.stop) {
    case ProbeFailure::Stop::SizeUnknown:
      return "its size cannot be read: " + ReasonOf(failure.error);
    case ProbeFailure::Stop::TooSmall:
      return "it is smaller than two blocks of the probe";
    case ProbeFailure::Stop::OutOfMemory:
      return "no memory for the probe's blocks";
    case ProbeFailure::Stop::UndoNotSaved:
      return "the undo file could not be written (" + ReasonOf(failure.error) +
             "), so nothing more was overwritten";
    case ProbeFailure::Stop::Stopped:
      return "it was stopped by " + SignalName(signal);
  }
  return {};
}

namespace {

// The probe's block: at least ProbeBlockBytesMin, a whole number of the device's sectors.
std::int64_t ProbeBlockBytes(platform::OpenFile& target) {
  // A target without a known geometry counts as having sectors of one byte, and so does one that
  // reports 0, which would otherwise be a division by zero below.
  const auto geometry = target.Geometry();
  const std::int64_t sector = geometry ? std::max<std::int64_t>(geometry->bytesPerSector, 1) : 1;
  // Rounds the minimum up to whole sectors. Were the minimum 1000 and the sector 512, (1000 + 511)
  // / 512 gives 2 and the block 1024 bytes.
  return (ProbeBlockBytesMin + sector - 1) / sector * sector;
}

// The first draw fills the upper 32 bits and the second the lower ones; the shift leaves the low
// half zero, so the XOR just joins them. The cast has to come before the shift, because shifting a
// 32-bit value by 32 is undefined.
std::uint64_t FreshRunId() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// True also when no list was asked for, so that the exit status is not spoilt by it. The list is
// written even if no place is bad, which keeps an older list from staying under that name.
bool WriteBadBlocks(const CliOptions& options, const ProbeReport& report, std::ostream& err) {
  if (!options.badBlocks) return true;
  const std::string text = BadBlockListText(BadBlockNumbers(report.places, options.badBlockSize));
  if (const auto failure = linux_host::ReplaceFile(*options.badBlocks, text)) {
    err << "disktest-cli: cannot write the bad-block list " << *options.badBlocks << ": "
        << linux_host::DescribeFailure(*failure) << "\n";
    return false;
  }
  return true;
}

}  // namespace

bool WriteProbeMap(const CliOptions& options, const ProbeReport& report, std::ostream& err) {
  if (!options.report) return true;
  // The picture gets the target's name and the report's bottom line, which is the first of
  // ProbeReportLines; front() relies on that list not being empty.
  const std::optional<std::string> problem = WriteDrawnPicture(
      DrawProbeMapPicture(report,
                          {options.target, ProbeReportLines(report, options.target).front()},
                          *options.report, PictureSizeOf(options)),
      *options.report);
  if (problem) err << "disktest-cli: no picture: " << *problem << "\n";
  return !problem;
}

namespace {

// Opens the target into held (kept open, and exclusive, until its blocks are back), starts the
// undo file into journal and probes; none (said on err) when the probe could not begin, and
// nothing was written.
std::optional<std::variant<ProbeReport, ProbeFailure>> ProbeOnce(
    platform::Host& host, const std::string& shownName, const std::string& target,
    const std::optional<std::string>& undoPath, ProbeSettings& settings, platform::File& held,
    std::optional<UndoJournal>& journal, std::ostream& err) {
  // The target is opened before the undo file is created, so a refused target leaves no undo file
  // behind.
  auto file = OpenProbeTarget(host, target, {.unbuffered = true});
  // Image files on a file system without unbuffered I/O are read through the cache, dropped
  // before each read.
  if (!file && RefusesUnbuffered(file.Error())) {
    // settings belongs to the caller, which reads this flag again for the put-back and for the
    // report.
    settings.throughCache = true;
    file = OpenProbeTarget(host, target, {});
  }
  if (!file) {
    err << "disktest-cli: cannot probe " << shownName << ": " << RefusalText(file.Error())
        << ": nothing was written\n";
    return std::nullopt;
  }
  settings.blockBytes = ProbeBlockBytes(**file);
  const auto size = (*file)->Size();
  if (!size) {
    err << "disktest-cli: cannot read the size of " << shownName << ": "
        << ReasonOf(size.Error()) << "\n";
    return std::nullopt;
  }
  // Without a path the journal stays empty and ProbeDevice gets a null pointer: that is the
  // destructive probe, which saves nothing.
  if (undoPath) {
    auto undoFile =
        host.OpenCheckFile(*undoPath, platform::CheckFileOpening::CreateOrTruncate, {});
    // The header takes the target's name and size. A later --restore opens the device by this
    // name, and PutBackSaved refuses to write when the size differs.
    auto begun = undoFile ? UndoJournal::Begin(std::move(*undoFile), {target, *size})
                          : platform::Result<UndoJournal>(undoFile.Error());
    if (!begun) {
      // Only a file this run made stands there: an older one stopped the probe before.
      std::error_code ignored;
      // undoFile still tells that the open succeeded, although its file was moved into Begin.
      // Where the open itself failed, nothing is removed.
      if (undoFile) std::filesystem::remove(*undoPath, ignored);
      err << "disktest-cli: cannot write the undo file " << *undoPath << ": "
          << ReasonOf(begun.Error()) << "; nothing was written\n";
      return std::nullopt;
    }
    journal.emplace(std::move(*begun));
    // Said before the first block is overwritten, so the restore command is already on the
    // terminal if the probe gets interrupted.
    err << "disktest-cli: every block the probe overwrites is saved first in " << *undoPath
        << "; after an interruption, disktest-cli probe --restore " << *undoPath
        << " puts them back\n";
  }
  // Moved to the caller before the probe starts, so the exclusive hold lasts beyond this function
  // and leaves no gap between probing and putting back.
  held = std::move(*file);
  return ProbeDevice(*held, settings, journal ? &*journal : nullptr);
}

// The metrics say the status the program ends with: a signal's where one came.
bool WriteProbeMetrics(const CliOptions& options, MetricsResult result, int status,
                       std::ostream& err) {
  // The signal is only looked at here, not taken, because RunProbeCommand still needs it for the
  // exit status. With a signal pending a failed write counts as success, since the signal decides
  // the status anyway; the write stands left of the || and is therefore tried in either case.
  const int signal = PendingEndingSignal();
  return WriteMetricsOf(options, result, signal != 0 ? ExitStatusAfterSignal(signal) : status,
                        err) ||
         signal != 0;
}

}  // namespace

ProbeRun ProbeAndPutBack(platform::Host& host, const std::string& shownName,
                         const std::string& target, const std::optional<std::string>& undoPath,
                         std::function<bool()> stopAsked, std::ostream& err) {
  ProbeSettings settings{.runId = FreshRunId(), .stopAsked = std::move(stopAsked)};
  platform::File held;
  std::optional<UndoJournal> journal;
  ProbeRun run;
  // Besides its result, ProbeOnce fills held with the open target, journal with the saved blocks
  // and settings with the way it reads. A ProbeFailure counts as probed too, so the blocks saved
  // up to an early stop are also put back.
  run.probed = ProbeOnce(host, shownName, target, undoPath, settings, held, journal, err);
  run.throughCache = settings.throughCache;
  if (!run.probed) return run;
  // The blocks go back from the journal's copy: the file is only for an interruption.
  run.restored = undoPath && PutBackSaved(journal->Saved(), *undoPath,
                                          {held.get(), settings.throughCache}, err);
  // Closed only now: PutBackSaved works through the raw pointer to this file.
  held.reset();
  // A destructive probe has restored false as well, but no undo path, so it gets no warning.
  if (undoPath && !run.restored) {
    err << "disktest-cli: the device is not as it was: put it back with probe --restore "
        << *undoPath << "\n";
  }
  return run;
}

std::string DefaultUndoFile(const std::string& target) {
  return UndoFileName("probe-undo-", target);
}

int RunProbeCommand(const CliOptions& options, platform::Host& host, std::ostream& out,
                    std::ostream& err, std::optional<ProbeReport>* reported) {
  // The undo file names its own target, so no expected one is passed and --target plays no part.
  if (options.restore) return RestoreUndoFile(host, *options.restore, std::nullopt, err) ? 0 : 1;

  const std::string target = LastingName(options.target);
  const std::optional<std::string> undoPath =
      options.destructive ? std::nullopt
                          : std::optional(options.undo.value_or(DefaultUndoFile(options.target)));
  // That file may hold the only copy of an interrupted probe's blocks, and ProbeOnce would empty
  // it by opening with CreateOrTruncate. The check must therefore stay ahead of the probe.
  if (undoPath && platform::FileExists(*undoPath)) {
    err << UndoFileAlreadyThere(*undoPath) << "\n";
    WriteProbeMetrics(options, {}, 1, err);
    return 1;
  }
  // Ctrl-C, SIGTERM and SIGHUP wait until the probe's blocks are back: the probe stops before
  // its next batch, puts everything back, and the program ends as the signal asked.
  const EndingSignalsHeldBack heldBack;
  // The callback only asks whether a signal is pending; taking it here would lose it for the
  // failure text, the metrics and the exit status.
  const ProbeRun run = ProbeAndPutBack(host, options.target, target, undoPath,
                                       [] { return PendingEndingSignal() != 0; }, err);
  if (!run.probed) {
    WriteProbeMetrics(options, {}, 1, err);
    return 1;
  }
  const auto& probed = run.probed;
  const bool restored = run.restored;
  // The saved blocks have already been through the put-back at this point. The signal is taken
  // only after the text and the metrics have used it.
  if (const auto* failure = std::get_if<ProbeFailure>(&*probed)) {
    err << "disktest-cli: cannot probe " << options.target << ": "
        << ProbeFailureText(*failure, PendingEndingSignal()) << "\n";
    WriteProbeMetrics(options, {}, 1, err);
    const int signal = TakePendingEndingSignal();
    return signal != 0 ? ExitStatusAfterSignal(signal) : 1;
  }
  const ProbeReport& report = std::get<ProbeReport>(*probed);
  if (reported != nullptr) *reported = report;
  const bool listWritten = WriteBadBlocks(options, report, err);
  const bool mapWritten = WriteProbeMap(options, report, err);
  // 0 needs a real device, its blocks back (or none saved, with --destructive), and the list and
  // the map written where asked for. A real device whose blocks could not be put back gives 1.
  const int found =
      report.kind == ProbeKind::Real && (restored || !undoPath) && listWritten && mapWritten ? 0
                                                                                             : 1;
  const int status = WriteProbeMetrics(options, std::cref(report), found, err) ? found : 1;
  if (options.json) {
    // A target name may hold bytes that are not UTF-8. The replace handler puts a substitute
    // character for them, where dump would throw by default.
    out << ProbeJson(report, {target, !run.throughCache, undoPath, restored}, status)
               .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
        << std::endl;
  } else {
    for (const std::string& line : ProbeReportLines(report, options.target)) out << line << "\n";
  }
  // Taken after the output, so a signal that came while the report was being written still sets
  // the exit status.
  const int signal = TakePendingEndingSignal();
  return signal != 0 ? ExitStatusAfterSignal(signal) : status;
}

}  // namespace disktest::cli
