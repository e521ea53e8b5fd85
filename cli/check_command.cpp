#include "cli/check_command.h"

#include "platform/host/unbuffered_reads.h"
#include "workers/block_pattern.h"
#include "workers/sequential_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {

RunReport RunCheck(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                   TerminalOutput& output, const CliOptions& options, const RunSettings& settings) {
  const unsigned stopAfter = options.seconds.value_or(0);
  RunReport write = RunTest(state, events, output, settings, SequentialWriteWorker, stopAfter);
  if (!write.started || write.stopped) return write;
  if (state.TotalBytes.load() == 0) {
    output.Note("check: the write wrote no block; there is nothing to verify");
    return write;
  }
  // Attended: the size only limits the write.
  RunSettings verifySettings = settings;
  verifySettings.Cycle.SizeLimit = 0;
  if (linux_host::TakesUnbufferedReads(CheckFilePath(settings.CheckFolder).c_str())) {
    verifySettings.Open.unbuffered = true;
    output.Note("check: verifying the check file without the system cache");
  } else {
    // The verify writes the file back and drops its cached pages first, and its verdict says
    // when they could not be dropped.
    output.Note("check: the medium refuses unbuffered reads; verifying the check file through "
                "the system cache, its pages dropped first");
  }
  RunReport verify =
      RunTest(state, std::move(events), output, verifySettings, VerifyWorker, stopAfter);
  PutWriteBefore(verify, write);
  return verify;
}

}  // namespace disktest::cli
