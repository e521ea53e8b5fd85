// What one test runs with: built by the program that starts it, then its worker's own, so a new
// test may be prepared while an old worker still finishes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/random_sequence.h"
#include "core/run_record.h"
#include "core/stretch_undo.h"
#include "core/unattended_cycle.h"
#include "core/write_witness.h"
#include "platform/host.h"
#include "platform/open_options.h"

namespace disktest {

class RunContext;

// How a test opens its files: the three check boxes NO_BUFFERING, WRITE_THROUGH and
// RANDOM_ACCESS.
using OpenOptions = platform::OpenOptions;

// Where the write and the verify put their pattern.
enum class PatternPlace {
  CheckFile,  // the check file in CheckFolder, as both programs have always run
  Device,     // the whole device that TargetPath names, or its first SizeLimit bytes
};

struct RunSettings {
  std::int32_t BlockSize = 0;
  std::int32_t RandomRequestSize = 0;
  OpenOptions Open;
  std::uint32_t ValueIncrement = 0;
  // Blocks kept in flight by unbuffered I/O (queue_depth.h); 0: the test's own default.
  std::int32_t QueueDepth = 0;
  // File_cbox's text: the target of the random read and trace replay tests.
  std::string TargetPath;
  // The program's own sequence that places the random read's requests, shared by all its tests;
  // never null for a random read that starts.
  std::shared_ptr<RandomSequence> Random;
  // The folder that holds the write's and the verify's check file; empty for the current
  // directory, as both programs run. Runs side by side in one process each have their own.
  std::string CheckFolder;
  PatternPlace Pattern = PatternPlace::CheckFile;
  // Where the check that puts back what it overwrites saves each stretch first; null for every
  // other test.
  std::shared_ptr<StretchUndo> Undo;
  // The write flushes its data after every FlushEvery bytes and at its end; 0: only at its end.
  std::int64_t FlushEvery = 0;
  // Where the write records each flush that returned; null for none.
  std::shared_ptr<WriteWitness> Witness;
  // The verify's damage is split at this many bytes a witness recorded as acknowledged; none
  // without a witness.
  std::optional<std::int64_t> AcknowledgedBytes;
  CycleSettings Cycle;
  // Heard on the worker's thread once the run has finished with its end code, before any box
  // of its end; none when empty.
  std::function<void(RunContext&, RunStateCode)> Ended;
  // The machine the test runs on: its files, space and clock. The program hands its own, a test
  // its fake; never null for a test that starts.
  std::shared_ptr<platform::Host> Host;
};

}  // namespace disktest
