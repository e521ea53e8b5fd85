// A face's record of its tests, shared by the face and its workers: each face owns its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/run_threads.h"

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

  // The workers of the record's tests; last, so that they are joined before the counters they
  // count in go.
  RunThreads Threads;
};

}  // namespace disktest
