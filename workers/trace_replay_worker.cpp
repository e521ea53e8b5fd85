#include "workers/trace_replay_worker.h"

#include "platform/win_api.h"
#include "workers/record_reader.h"
#include "workers/replay_position.h"
#include "workers/target_measure.h"
#include "workers/trace_log.h"

namespace disktest {
namespace {

void Replay(RunContext& run, win::HANDLE target, const TraceLog& log, std::int64_t size) {
  const std::int64_t span = ReplaySpan(size);
  RecordReader reader(run, log.LongestByteCount(), size, ReplayMemoryLimit());
  run.StartClock();
  for (std::size_t i = 0; i < log.Count() && run.KeepRunning(); ++i) {
    const TraceRecord record = log.At(i);
    win::LARGE_INTEGER position;
    position.QuadPart =
        static_cast<std::int64_t>(ReplaySector(record.StartSector, span)) * ReplaySectorBytes;
    win::SetFilePointerEx(target, position, nullptr, win::FILE_BEGIN);
    const RecordReader::Result read = reader.Read(target, record.ByteCount);
    if (read.failed) {
      run.TellFailure(FailureKind::Read, nullptr, "Read Error", read.systemError);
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
  std::optional<TraceLog> log = TraceLog::Load(TraceLogName, ReplayMemoryLimit());
  if (!log) {
    run.TellFailure(FailureKind::OpenLog, nullptr, "Open Log File Error !");
    run.Outcome().openFailed = true;
    run.ReleaseBlock();
    return;
  }
  {
    OpenedTarget target(run);
    if (!target.IsOpen()) {
      run.Outcome().openFailed = true;
    } else if (const auto size = MeasureTarget(target.Handle(), target.Path(), run.Events())) {
      run.ShowTotalSize(*size);
      Replay(run, target.Handle(), *log, *size);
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
