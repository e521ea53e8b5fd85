// One test as its worker sees it: its own data block and settings, its run number, the shared
// record it counts in and the events it tells its face, while its run is the current one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/aligned_block.h"
#include "core/run_events.h"
#include "core/run_outcome.h"
#include "core/run_settings.h"
#include "core/run_record.h"
#include "platform/host.h"
#include "platform/system_error.h"

namespace disktest {

// The bytes a worker moved in one second of its run, as its progress reports found them.
struct SecondSample {
  std::int64_t bytes = 0;
  std::int64_t reached = 0;  // the worker's count at the second's end: for a write or a
                             // verify, the offset in the check file it had reached
};

class RunContext {
 public:
  RunContext(RunRecord& state, std::shared_ptr<RunEvents> events, AlignedBlock block,
             std::uint64_t runNumber, RunSettings settings);

  // The settings this test started with.
  std::int32_t BlockSize() const { return settings_.BlockSize; }
  std::int32_t RandomRequestSize() const { return settings_.RandomRequestSize; }
  const OpenOptions& Open() const { return settings_.Open; }
  std::uint32_t ValueIncrement() const { return settings_.ValueIncrement; }
  std::int32_t QueueDepth() const { return settings_.QueueDepth; }
  const std::string& TargetPath() const { return settings_.TargetPath; }
  // The sequence the random read draws its requests' places from, as its settings gave it.
  RandomSequence& Random() const { return *settings_.Random; }
  const std::string& CheckFolder() const { return settings_.CheckFolder; }
  PatternPlace Pattern() const { return settings_.Pattern; }
  // Where the check that puts back what it overwrites saves its stretches; null for the others.
  StretchUndo* Undo() const { return settings_.Undo.get(); }
  // How often the write flushes, and where it records each flush that returned (or null).
  std::int64_t FlushEvery() const { return settings_.FlushEvery; }
  WriteWitness* Witness() const { return settings_.Witness.get(); }
  std::optional<std::int64_t> AcknowledgedBytes() const { return settings_.AcknowledgedBytes; }
  std::int64_t SizeLimit() const { return settings_.Cycle.SizeLimit; }
  // How the restart step at the end of an unattended verify acts, as it stands now.
  RestartPolicy Restart() const { return settings_.Cycle.RestartInForce(); }
  // The program's cycle this test runs in.
  const CycleSettings& Cycle() const { return settings_.Cycle; }
  // The machine the test runs on, as its settings gave it.
  platform::Host& Host() const { return *settings_.Host; }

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
  // Tells the bytes moved and the speed when more than a second has passed since the last
  // report.
  void ReportProgress();
  // Writes the end code, unless a newer test has started; ends the timed span. Then the
  // settings' Ended hears the end.
  void Finish(RunStateCode code);

  // What the worker reported, filled as it goes; read once the worker has returned.
  RunOutcome& Outcome() { return outcome_; }
  const RunOutcome& Outcome() const { return outcome_; }
  // Tells the size the test runs against and keeps it.
  void ShowTotalSize(std::int64_t bytes);
  std::optional<std::int64_t> TotalSize() const { return totalSize_; }
  // The bytes of each progress report's second (the reports come a little over a second
  // apart), then of the part of a second after the last one.
  const std::vector<SecondSample>& Seconds() const { return seconds_; }
  // Milliseconds from StartClock to Finish; 0 when the clock never started.
  std::uint32_t ElapsedMs() const { return elapsedMs_; }

  // Tells a damaged block, only while this run is current.
  void ReportDamage(const DamagedBlock& block);
  // A box and a failure are told whether or not this run is still current, as a box is shown
  // whoever asks for it. ShowBox returns once the box is answered.
  void ShowBox(const char* caption, const std::string& text);
  // The box that tells a failure, then the failure, with no system error behind it.
  void TellFailure(FailureKind kind, const char* caption, const std::string& text);
  // TellFailure with the error of the platform layer's call that failed.
  void TellSystemFailure(FailureKind kind, const char* caption, const std::string& text,
                         const platform::SystemError& error);
  // The box that tells an OpenFile failure, then the failure with the device's refusal.
  void TellRefusal(const char* caption, const std::string& text,
                   const platform::DeviceRefusal& refusal);
  // The events this run tells, for helpers that only show boxes and tell failures.
  RunEvents& Events() const { return *events_; }

 private:
  bool IsCurrent() const;

  RunRecord& state_;
  std::shared_ptr<RunEvents> events_;
  AlignedBlock block_;
  std::uint64_t runNumber_;
  RunSettings settings_;
  std::int64_t bytesMoved_ = 0;
  std::uint32_t startTick_ = 0;
  std::uint32_t lastReportTick_ = 0;
  bool clockStarted_ = false;
  std::uint32_t elapsedMs_ = 0;
  std::int64_t sampledBytes_ = 0;
  std::vector<SecondSample> seconds_;
  std::optional<std::int64_t> totalSize_;
  RunOutcome outcome_;
};

// Shows the box (no caption: the default one) that tells a failure of kind, then tells the
// failure with error, the platform layer's error of the call that failed.
void TellSystemFailure(RunEvents& events, FailureKind kind, const char* caption,
                       const std::string& text, const platform::SystemError& error);

}  // namespace disktest
