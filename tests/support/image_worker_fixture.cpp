/*
 * Builds each run's settings from the fixture's fields at the moment RunToItsEnd starts it, so a
 * test changes texts_, random_ or checkFolder_ beforehand.
 */
#include "image_worker_fixture.h"

#include "running_test.h"
#include "target_files.h"
#include "worker_harness.h"

namespace disktest::testing {

ImageWorkerTest::ImageWorkerTest() {
  host_->stop = [this] { disktest::Stop(state_); };
  blockReleased = false;
}

void ImageWorkerTest::MakeImage(std::int64_t size) {
  MakeSparseImage("image.img", static_cast<std::uintmax_t>(size));
  texts_.target = "image.img";
}

void ImageWorkerTest::RunToItsEnd(Worker worker) {
  // A failed ASSERT returns from this function only; the calling test goes on.
  RunningTest run(state_, events_, Settings(), worker);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForEnd());
}

RunSettings ImageWorkerTest::Settings() const {
  RunSettings settings = SettingsOfTexts(texts_);
  settings.Host = host_;
  settings.Random = random_;
  settings.CheckFolder = checkFolder_;
  return settings;
}

}  // namespace disktest::testing
