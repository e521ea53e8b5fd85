// The one process-wide test record shared by the UI thread and the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace disktest {

enum RunStateCode : std::int32_t {
  Running = 0,
  WriteDone = 1,
  VerifyDone = 2,
  RandomDone = 3,
  ReplayDone = 4,
  Stopped = -1,
};

// The settings are not here: each test carries its own (RunSettings).
struct RunRecord {
  std::atomic<std::int32_t> RunState{Running};
  // Bytes moved in this test; shown by the timer.
  std::atomic<std::int64_t> TotalBytes{0};
  // TotalBytes at the last timer tick; UI thread only.
  std::int64_t PreviousTotal = 0;

  // The newest test's number. A worker whose number is older is cut off from the counters, the
  // screen and the end code.
  std::atomic<std::uint64_t> CurrentRun{0};
  // Makes "is my run current" and the change it guards one step, against a new test's start.
  std::mutex RunGate;
};

// The process's one test record, for the program entries; everything else is handed it.
RunRecord& TheRunRecord();

}  // namespace disktest
