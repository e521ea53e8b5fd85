// One test as its worker sees it: its own data block and settings, its run number, and the
// shared record and window it reports to while its run is the current one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/aligned_block.h"
#include "core/run_outcome.h"
#include "core/run_settings.h"
#include "core/run_record.h"
#include "core/window_operations.h"
#include "platform/win_types.h"

namespace disktest {

// The bytes a worker moved in one second of its run, as its progress reports found them.
struct SecondSample {
  std::int64_t bytes = 0;
  std::int64_t reached = 0;  // the worker's count at the second's end: for a write or a
                             // verify, the offset in the check file it had reached
};

class RunContext {
 public:
  RunContext(RunRecord& state, std::shared_ptr<WindowOperations> window, AlignedBlock block,
             std::uint64_t runNumber, RunSettings settings);

  // The settings this test started with.
  std::int32_t BlockSize() const { return settings_.BlockSize; }
  std::int32_t RandomRequestSize() const { return settings_.RandomRequestSize; }
  const OpenOptions& Open() const { return settings_.Open; }
  std::uint32_t ValueIncrement() const { return settings_.ValueIncrement; }
  const std::string& TargetPath() const { return settings_.TargetPath; }
  std::int64_t SizeLimit() const { return settings_.Cycle.SizeLimit; }
  // How the restart step at the end of an unattended verify acts, as it stands now.
  RestartPolicy Restart() const { return settings_.Cycle.RestartInForce(); }
  // The program's cycle this test runs in.
  const CycleSettings& Cycle() const { return settings_.Cycle; }

  // The data block of BlockSize bytes, or null once released.
  std::byte* IoBuffer() const { return block_.Data(); }
  void ReleaseBlock() { block_.Release(); }

  // The loop condition of every worker: RunState is 0 and no newer test has started.
  bool KeepRunning() const;
  // Bytes this worker has moved; its own count, which Stop does not zero.
  std::int64_t BytesMoved() const { return bytesMoved_; }
  // Adds to this worker's count and, while its run is current, to TotalBytes.
  void AddBytes(std::int64_t bytes);
  // Starts the timed span: StartTick and LastReportTick from one reading of the tick.
  void StartClock();
  // Shows Total_Bytes and Speed when more than a second has passed since the last report.
  void ReportProgress();
  // Writes the end code, unless a newer test has started; ends the timed span. Then the
  // settings' Ended hears the end.
  void Finish(RunStateCode code);

  // What the worker reported, filled as it goes; read once the worker has returned.
  RunOutcome& Outcome() { return outcome_; }
  const RunOutcome& Outcome() const { return outcome_; }
  // Shows the size the test runs against in Total_Size and keeps it as a number.
  void ShowTotalSize(std::int64_t bytes);
  std::optional<std::int64_t> TotalSize() const { return totalSize_; }
  // The bytes of each progress report's second (the reports come a little over a second
  // apart), then of the part of a second after the last one.
  const std::vector<SecondSample>& Seconds() const { return seconds_; }
  // Milliseconds from StartClock to Finish; 0 when the clock never started.
  win::DWORD ElapsedMs() const { return elapsedMs_; }

  // Window operations, carried out only while this run is current.
  void SetText(Control edit, const std::string& text);
  void AppendLine(const std::string& line);

 private:
  bool IsCurrent() const;

  RunRecord& state_;
  std::shared_ptr<WindowOperations> window_;
  AlignedBlock block_;
  std::uint64_t runNumber_;
  RunSettings settings_;
  std::int64_t bytesMoved_ = 0;
  win::DWORD startTick_ = 0;
  win::DWORD lastReportTick_ = 0;
  bool clockStarted_ = false;
  win::DWORD elapsedMs_ = 0;
  std::int64_t sampledBytes_ = 0;
  std::vector<SecondSample> seconds_;
  std::optional<std::int64_t> totalSize_;
  RunOutcome outcome_;
};

}  // namespace disktest
