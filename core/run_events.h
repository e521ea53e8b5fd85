// What a running test tells its face, as data: the window turns each event into its texts,
// list lines and boxes, the terminal into its lines, and tests record them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/damage_report.h"
#include "core/run_record.h"
#include "platform/device_use.h"
#include "platform/system_error.h"

namespace disktest {

// A once-a-second report: the bytes the test has moved so far and their average speed.
struct ProgressReport {
  std::int64_t bytes = 0;
  std::int64_t bytesPerSecond = 0;
  bool operator==(const ProgressReport&) const = default;
};

// A block of the check file whose words are not all the value the write put there.
struct DamagedBlock {
  std::int64_t offset = 0;      // the block's offset in the check file, in bytes
  std::uint32_t expected = 0;   // the value every word of the block should hold
  std::int64_t wordOffset = 0;  // the offset in the check file of the first word that differs
  std::uint32_t found = 0;      // what that word holds
  DamageClass damage = DamageClass::Corrupted;
  bool operator==(const DamagedBlock&) const = default;
};

enum class FailureKind {
  OpenFile,  // the check file or the target could not be opened
  OpenLog,   // the trace log could not be read
  Measure,   // the size or free space could not be had, or is too small for the test
  Read,
  Write,
};

// A failure and the system's error behind it (ErrorKind::None where the system gave none).
struct RunFailure {
  FailureKind kind = FailureKind::Read;
  platform::SystemError error;
  // Why a device was not opened for a test over the whole device, naming what holds it.
  std::optional<platform::DeviceRefusal> refusal{};
  bool operator==(const RunFailure&) const = default;
};

// A message box with an OK button.
struct RunBox {
  std::string caption;  // empty for a box without a caption of its own
  std::string text;
  bool operator==(const RunBox&) const = default;
};

// Called on the test's worker thread (the start and a settings box: on the thread that prepares
// the test). A stopped test's boxes may come while a newer test tells its own events to the same
// listener.
class RunEvents {
 public:
  virtual ~RunEvents() = default;

  // Told on the thread that prepares the test, once it will start and before its worker does:
  // the face clears what the last test showed (the window also locks its settings).
  virtual void Starting() = 0;
  // The size in bytes the test runs against.
  virtual void SizeMeasured(std::int64_t bytes) = 0;
  virtual void ProgressMade(const ProgressReport& progress) = 0;
  virtual void BlockDamaged(const DamagedBlock& block) = 0;
  // Comes after the box that tells of the failure, if there is one.
  virtual void Failed(const RunFailure& failure) = 0;
  // Returns once the box has been answered (the window waits for OK).
  virtual void ShowBox(const RunBox& box) = 0;
  // The end code the test wrote to the record.
  virtual void Finished(RunStateCode code) = 0;
};

// The list line of a damaged block: "FileBuff Error At: <offset>(<expected>) <word>(<found>)",
// offsets grouped, values as eight hexadecimal digits.
std::string DamageLine(const DamagedBlock& block);

}  // namespace disktest
