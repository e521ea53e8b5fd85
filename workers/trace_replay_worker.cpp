/*
 * Loads the whole log, opens and measures the target, then reads the records one at a time in log
 * order. A target that cannot be opened or measured skips the replay but still reaches the common
 * ending, while a log that cannot be loaded returns before it.
 */
#include "workers/trace_replay_worker.h"

#include "workers/record_reader.h"
#include "workers/replay_position.h"
#include "workers/target_measure.h"
#include "workers/trace_log.h"

namespace disktest {
namespace {

void Replay(RunContext& run, platform::OpenFile& target, const TraceLog& log,
            std::int64_t size) {
  const std::int64_t span = ReplaySpan(size);
  RecordReader reader(run, log.LongestByteCount(), size, ReplayMemoryLimit());
  run.StartClock();
  for (std::size_t i = 0; i < log.Count() && run.KeepRunning(); ++i) {
    const TraceRecord record = log.At(i);
    // On a target of 1 MiB span is 2032, so start sector 5000 folds to 5000 % 2032 = 936 and is
    // read at byte 479232.
    const std::int64_t position =
        static_cast<std::int64_t>(ReplaySector(record.StartSector, span)) * ReplaySectorBytes;
    const RecordReader::Result read = reader.Read(target, position, record.ByteCount);
    // A failed read does not end the replay, and the bytes it got before failing still count
    // below.
    if (read.failure) {
      run.TellSystemFailure(FailureKind::Read, nullptr, "Read Error", *read.failure);
      ++run.Outcome().failedReads;
    }
    // Only what the reads returned: a record that reaches past the end of the target, or a log
    // that is no log at all, must not count bytes that were never read.
    run.AddBytes(static_cast<std::int64_t>(read.bytes));
    run.ReportProgress();
  }
}

}  // namespace

void TraceReplayWorker(RunContext& run) {
  std::optional<TraceLog> log =
      TraceLog::Load(run.Host(), TraceLogPath(run.CheckFolder()).c_str(), ReplayMemoryLimit());
  if (!log) {
    run.TellFailure(FailureKind::OpenLog, nullptr, "Open Log File Error !");
    run.Outcome().openFailed = true;
    run.ReleaseBlock();
    return;
  }
  {
    // This scope closes the target before the run is finished.
    OpenedTarget target(run);
    if (!target.IsOpen()) {
      run.Outcome().openFailed = true;
    } else if (const auto size =
                   MeasureTarget(target.File(), target.Path(), run.Host(), run.Events())) {
      run.ShowTotalSize(*size);
      Replay(run, target.File(), *log, *size);
    } else {
      run.Outcome().measureFailed = true;
    }
  }
  run.ReleaseBlock();
  log->Release();
  run.Finish(ReplayDone);
  run.ShowBox(nullptr, "END !");
}

}  // namespace disktest
