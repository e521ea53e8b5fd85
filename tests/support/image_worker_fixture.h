// A worker's test on a sparse image file in a scratch directory: every read recorded, Stop
// pressed during a chosen read, every event recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/random_sequence.h"
#include "core/run_control.h"
#include "core/run_record.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "stop_at_read.h"

namespace disktest::testing {

class ImageWorkerTest : public ::testing::Test {
 protected:
  // Read host_->stopAtRead presses Stop; blockReleased starts false.
  ImageWorkerTest();

  // A sparse "image.img" of size bytes, chosen as the target.
  void MakeImage(std::int64_t size);
  // Starts worker as the window starts it with texts_ in its boxes and waits for its end.
  void RunToItsEnd(Worker worker);
  // The settings texts_ give, on host_, drawing from random_.
  RunSettings Settings() const;

  ScratchDir dir_;
  std::shared_ptr<StopAtRead> host_ = std::make_shared<StopAtRead>();
  RunRecord state_;
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  SettingsTexts texts_ = PresetTexts();
  // The runs' random sequence; a test seeds it by putting a new one here.
  std::shared_ptr<RandomSequence> random_ = std::make_shared<RandomSequence>(0);
  // The run's folder, as a run side by side with others has it; "" for the current one.
  std::string checkFolder_;
};

}  // namespace disktest::testing
