// The test build of disktest as an operator starts it for the unattended cycle: the quoted
// program path and a size, in an empty folder, offscreen. Seen from outside: the check file,
// the process's open files and storage reads, and the restart stand-in's record.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "background_process.h"
#include "core/instance_count.h"
#include "cycle_test.h"
#include "file_contents.h"
#include "platform/linux/linux_host.h"
#include "poll_until.h"
#include "shutdown_capability.h"

namespace disktest {
namespace {

using testing::BackgroundProcess;
using testing::FileContents;
using testing::PollUntil;
namespace fs = std::filesystem;

constexpr std::uint64_t CycleSize = 64u << 20;
constexpr int PollTimeoutMs = 60000;

// Why storage reads of a file in folder cannot be seen here; empty when they can. tmpfs (a /tmp
// in memory) takes no O_DIRECT, so the unbuffered verify cannot run, and fetches nothing from
// storage; a kernel without I/O accounting has no /proc/PID/io.
std::string NoStorageReadsIn(const fs::path& folder) {
  if (!fs::exists("/proc/self/io")) return "this kernel keeps no /proc/PID/io";
  const fs::path probe = folder / "direct-io-probe";
  const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_DIRECT, 0600);
  if (fd < 0) return "the scratch folder's file system (tmpfs?) takes no O_DIRECT";
  ::close(fd);
  fs::remove(probe);
  return "";
}

class WindowCycle : public testing::CycleTest {
 protected:

  // The program keeps running at the end of a test, as nothing but the operator closes its
  // window; the object kills it.
  std::unique_ptr<BackgroundProcess> Start(const std::vector<std::string>& prefix = {}) {
    return std::make_unique<BackgroundProcess>(
        testing::Prefixed(prefix, {DISKTEST_WINDOW_PROGRAM, "/64M"}), work_, log_,
        Environment());
  }

  // Waits until the write has filled the check file and closed it; it then waits on its box.
  void WaitForTheWrite(const BackgroundProcess& program) {
    ASSERT_TRUE(PollUntil(
        [&] {
          std::error_code error;
          return fs::file_size(CheckFile(), error) == CycleSize && !program.HasOpen(CheckFile());
        },
        PollTimeoutMs, 5))
        << FileContents(log_);
  }

  // The cycle's entries, offscreen.
  std::vector<std::string> Environment() const {
    std::vector<std::string> entries = CycleEnvironment();
    entries.insert(entries.begin(), "QT_QPA_PLATFORM=offscreen");
    return entries;
  }

  fs::path log_ = dir_.Path() / "program.log";
};

TEST_F(WindowCycle, TheSoleInstanceWritesVerifiesUnbufferedAfterTheTimerAndAsksForTheRestart) {
  if (const std::string problem = NoStorageReadsIn(work_); !problem.empty()) {
    GTEST_SKIP() << problem << ": the unbuffered verify cannot be seen fetching the file";
  }
  // Without CAP_SYS_BOOT the restart step shows a box and waits for OK before it asks.
  if (!testing::CanGrantShutdownCapability()) {
    GTEST_SKIP() << "this test's user cannot grant CAP_SYS_BOOT (it is not root, or the "
                    "machine's container withholds the capability)";
  }
  const auto program = Start(testing::WithShutdownCapability());
  WaitForTheWrite(*program);
  // The write went through the cache; an unbuffered verify has to fetch the file from storage.
  const std::uint64_t fetchedBefore = program->IoCounter("read_bytes");
  EXPECT_FALSE(fs::exists(record_));
  ASSERT_TRUE(PollUntil([&] { return fs::exists(record_); }, PollTimeoutMs, 5))
      << FileContents(log_);
  // Added, not subtracted: a counter that cannot be read (0) must not wrap into a pass.
  EXPECT_GE(program->IoCounter("read_bytes"), fetchedBefore + CycleSize);
  EXPECT_EQ(FileContents(record_), "restart requested\n");
  EXPECT_EQ(fs::file_size(CheckFile()), CycleSize);
  EXPECT_TRUE(program->Running()) << "the end box waits for OK";
}

TEST_F(WindowCycle, AnotherCountedInstanceHoldsTheRestartBack) {
  linux_host::LinuxHost host({.postsFolders = {runtime_.string()}});
  const CountedInstance other(host);
  ASSERT_TRUE(other.Count().accepted);
  const auto program = Start();
  WaitForTheWrite(*program);
  // The verify has fetched the whole file from storage (it reads unbuffered, with blocks in
  // flight that no read call counts) and closed it; the restart step comes next.
  const std::uint64_t readBefore = program->IoCounter("read_bytes");
  ASSERT_TRUE(PollUntil(
      [&] {
        return program->IoCounter("read_bytes") >= readBefore + CycleSize &&
               !program->HasOpen(CheckFile());
      },
      PollTimeoutMs, 5))
      << FileContents(log_);
  ASSERT_TRUE(PollUntil(
      [&] { return FileContents(log_).find("restart step decided: ") != std::string::npos; },
      PollTimeoutMs, 5))
      << FileContents(log_);
  EXPECT_NE(FileContents(log_).find("restart step decided: another instance counted\n"),
            std::string::npos)
      << FileContents(log_);
  EXPECT_FALSE(fs::exists(record_)) << FileContents(record_);
  EXPECT_TRUE(program->Running());
}

}  // namespace
}  // namespace disktest
