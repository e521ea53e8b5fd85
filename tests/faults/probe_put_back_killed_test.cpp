// disktest-cli probe killed while its transfers are in flight together through the device's
// queue: in a batch of the probe, while it puts the blocks back, and once they are back and not
// yet flushed. The moments are found in a first run under strace (the calls that submit the
// queue's requests between the device's flushes); --restore then gives back every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_contents.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "strace_injection.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FileContents;
using testing::RunProcess;
using testing::ScratchDir;

constexpr std::uintmax_t ImageBytes = 16 << 20;

// Where the kill comes, counted in the first run's log from the end of the device's flushes: at
// flush number fromLast from the last one (1: the last), or after it at the middle of the
// queue's calls up to the next flush (or to the end).
struct KillMoment {
  const char* name;
  int fromLast;
  bool atTheFlush;
};

class ProbeKilledInFlight : public ::testing::TestWithParam<KillMoment> {
 protected:
  void SetUp() override {
    const std::string problem = testing::StraceProblem();
    if (!problem.empty()) GTEST_SKIP() << problem;
    testing::MakeImageOfNoise(dir_.Path() / "card.img", ImageBytes, 5);
    before_ = FileContents(dir_.Path() / "card.img");
  }

  // disktest-cli probe under strace, tracing the device's flushes and the queue's calls.
  testing::ProcessResult Probe(const std::string& inject) {
    testing::Injection injection{dir_.Path() / "strace.log", {}, "fdatasync,io_uring_enter",
                                 inject};
    std::vector<std::string> args = testing::UnderStrace(
        injection, {DISKTEST_CLI, "probe", "--target", "card.img", "--undo", "undo.bin"});
    args.insert(args.begin() + 1, "-y");
    return RunProcess(args, dir_.Path());
  }

  // The calls of the log in order: 'f' a flush of the device, 'o' of another file (the undo
  // file), 'q' a call of the queue.
  std::string Calls() const {
    std::ifstream log(dir_.Path() / "strace.log");
    std::string calls;
    for (std::string line; std::getline(log, line);) {
      if (line.find("io_uring_enter(") != std::string::npos) calls += 'q';
      if (line.find("fdatasync(") != std::string::npos) {
        calls += line.find("card.img>") != std::string::npos ? 'f' : 'o';
      }
    }
    return calls;
  }

  ScratchDir dir_;
  std::string before_;
};

TEST_P(ProbeKilledInFlight, RestoreGivesBackEveryByte) {
  const KillMoment& moment = GetParam();
  const auto first = Probe("");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(FileContents(dir_.Path() / "card.img") == before_);
  const std::string calls = Calls();
  if (calls.find('q') == std::string::npos) GTEST_SKIP() << "no io_uring here: one at a time";
  const auto flushes = static_cast<int>(std::count(calls.begin(), calls.end(), 'f'));
  ASSERT_GE(flushes, moment.fromLast + 1) << calls;
  // The flush after which the kill comes, and the calls of the queue up to the next one.
  std::size_t flush = std::string::npos;
  for (int seen = 0; seen < moment.fromLast; ++seen) flush = calls.rfind('f', flush - 1);
  const std::size_t next = std::min(calls.find('f', flush + 1), calls.size());
  std::string inject;
  if (moment.atTheFlush) {
    const auto flushed = std::count_if(calls.begin(), calls.begin() + flush + 1,
                                       [](char call) { return call != 'q'; });
    inject = "fdatasync:signal=SIGKILL:when=" + std::to_string(flushed);
  } else {
    const std::size_t middle = flush + 1 + (next - flush - 1) / 2;
    const auto queued = std::count(calls.begin(), calls.begin() + middle + 1, 'q');
    ASSERT_EQ(calls[middle], 'q') << calls;
    inject = "io_uring_enter:signal=SIGKILL:when=" + std::to_string(queued);
  }
  fs::remove(dir_.Path() / "strace.log");
  const auto killed = Probe(inject);
  EXPECT_NE(killed.exitCode, 0) << inject;
  ASSERT_TRUE(fs::exists(dir_.Path() / "undo.bin")) << inject;
  const auto restored = RunProcess({DISKTEST_CLI, "probe", "--restore", "undo.bin"}, dir_.Path());
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  EXPECT_TRUE(FileContents(dir_.Path() / "card.img") == before_) << inject;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProbeKilledInFlight,
    ::testing::Values(KillMoment{"a_batch_of_the_probe", 4, false},
                      KillMoment{"the_put_back", 2, false},
                      KillMoment{"the_put_back_unflushed", 1, true},
                      KillMoment{"the_check_of_the_put_back", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
