// disktest-cli and the files it opens when its surroundings are hostile: closed standard
// descriptors, a check file or trace log that is not a plain file, two tests on one check file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "background_process.h"
#include "file_contents.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "shared_folder.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FileContents;
using testing::BackgroundProcess;
using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;
using testing::WordAt;

// Whether every word of the check file is its block's pattern value (increment 1).
bool HoldsThePattern(const fs::path& file, std::size_t blockSize) {
  const std::string bytes = FileContents(file);
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    if (WordAt(bytes, at) != at / blockSize + 1) return false;
  }
  return bytes.size() % blockSize == 0;
}

// disktest-cli with stdout and stderr closed, as a careless script starts it.
testing::ProcessResult RunClosed(const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" >&- 2>&-", DISKTEST_CLI};
  command.insert(command.end(), args.begin(), args.end());
  return RunProcess(command, dir, 60000);
}

// Before, the files the program opened took descriptors 1 and 2, and its progress lines and
// boxes landed in the check file or the target.
TEST(CliClosedDescriptors, NothingTheProgramOpensReceivesItsOutput) {
  ScratchDir dir;
  EXPECT_EQ(RunClosed({"write", "--seconds", "2", "--size", "100G", "--block", "4K",
                       "--write-through"},
                      dir.Path())
                .exitCode,
            0);
  ASSERT_GT(fs::file_size(dir.Path() / "Chkfl.txt"), 0u);
  EXPECT_TRUE(HoldsThePattern(dir.Path() / "Chkfl.txt", 4096));
  const std::string written = FileContents(dir.Path() / "Chkfl.txt");
  EXPECT_EQ(RunClosed({"verify", "--block", "4K"}, dir.Path()).exitCode, 0);
  EXPECT_EQ(FileContents(dir.Path() / "Chkfl.txt"), written);

  std::ofstream(dir.Path() / "image.img") << std::string(1 << 20, 'i');
  EXPECT_EQ(RunClosed({"random", "--target", "image.img", "--request", "4K", "--seconds", "2"},
                      dir.Path())
                .exitCode,
            0);
  EXPECT_EQ(FileContents(dir.Path() / "image.img"), std::string(1 << 20, 'i'));
}

struct OddCheckFile {
  const char* what;
  // Makes Chkfl.txt in the folder; returns why this machine cannot, "" when it did.
  std::function<std::string(const fs::path&)> make;
};

class CliOddCheckFile : public ::testing::TestWithParam<OddCheckFile> {};

// Before, a FIFO blocked the write for good and gave a clean verify that read nothing, a device
// node received the pattern, and a second name truncated the other name's file.
TEST_P(CliOddCheckFile, IsTheOpenFailureOfWriteAndVerifyAndIsLeftAsItIs) {
  ScratchDir dir;
  const fs::path check = dir.Path() / "Chkfl.txt";
  std::ofstream(dir.Path() / "other") << "the other name's contents";
  if (const std::string cannot = GetParam().make(check); !cannot.empty()) GTEST_SKIP() << cannot;
  struct stat before {};
  ASSERT_EQ(::lstat(check.c_str(), &before), 0);
  for (const char* command : {"write", "verify"}) {
    const auto result = RunProcess({DISKTEST_CLI, command, "--size", "64K"}, dir.Path(), 20000);
    EXPECT_EQ(result.exitCode, 1) << command << ", " << GetParam().what << "\n" << result.err;
    EXPECT_TRUE(Has(result.err, "Open File Error !")) << result.err;
    EXPECT_TRUE(Has(result.err, "END !")) << result.err;
  }
  struct stat after {};
  ASSERT_EQ(::lstat(check.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(FileContents(dir.Path() / "other"), "the other name's contents");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliOddCheckFile,
    ::testing::Values(
        OddCheckFile{"FIFO",
                     [](const fs::path& p) {
                       EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
                       return std::string();
                     }},
        OddCheckFile{"device node of /dev/null",
                     [](const fs::path& p) {
                       if (::geteuid() != 0) return std::string("needs root to make device nodes");
                       EXPECT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
                       return std::string();
                     }},
        OddCheckFile{"second name of another file",
                     [](const fs::path& p) {
                       fs::create_hard_link(p.parent_path() / "other", p);
                       return std::string();
                     }},
        // Before, the verify opened the link's target read-write, locked it and printed its
        // words in the damaged-block lines.
        OddCheckFile{"link to another file",
                     [](const fs::path& p) {
                       fs::create_symlink(p.parent_path() / "other", p);
                       return std::string();
                     }}));

// Before, the cycle's verify followed a link planted at the check file's name by another user.
TEST(CliOddCheckFile, ACycleMeetsALinkAsTheOpenFailureAndSaysWhy) {
  ScratchDir dir;
  testing::MakeSharedFolder(dir.Path() / "shared");
  std::ofstream(dir.Path() / "secret") << std::string(65536, 's');
  ASSERT_TRUE(testing::PlantLink(dir.Path() / "secret", dir.Path() / "shared" / "Chkfl.txt"));
  const auto result = RunProcess({DISKTEST_CLI, "cycle", "--size", "64K", "--no-restart"},
                                 dir.Path() / "shared", 20000);
  EXPECT_TRUE(Has(result.err, "Open File Error !")) << result.err;
  EXPECT_TRUE(Has(result.err, "disktest-cli: the file could not be opened: ")) << result.err;
  EXPECT_FALSE(Has(result.out + result.err, "73737373")) << "no word of the secret is shown";
  EXPECT_EQ(FileContents(dir.Path() / "secret"), std::string(65536, 's'));
}

// Before, the replay waited for good for a writer of the FIFO.
TEST(CliOddTraceLog, AFifoLogIsALogThatCannotBeLoaded) {
  ScratchDir dir;
  std::ofstream(dir.Path() / "image.img") << std::string(1 << 20, 'i');
  ASSERT_EQ(::mkfifo((dir.Path() / "KubDiskTest.Log").c_str(), 0644), 0);
  const auto result =
      RunProcess({DISKTEST_CLI, "replay", "--target", "image.img"}, dir.Path(), 20000);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Open Log File Error !\n");
}

// Whether some open file description holds a lock on file: /proc/locks names it by
// device and inode. An open check file is not yet a held one; the lock comes right after.
bool LockHeldOn(const fs::path& file) {
  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0) return false;
  char name[64];
  std::snprintf(name, sizeof name, " %02x:%02x:%llu ", ::major(facts.st_dev),
                ::minor(facts.st_dev), static_cast<unsigned long long>(facts.st_ino));
  return FileContents("/proc/locks").find(name) != std::string::npos;
}

class CliTwoTests : public ::testing::Test {
 protected:
  // A test that holds the check file, stopped while it holds it.
  std::unique_ptr<BackgroundProcess> HoldingTest(const std::vector<std::string>& args) {
    std::vector<std::string> command{DISKTEST_CLI};
    command.insert(command.end(), args.begin(), args.end());
    auto holder = std::make_unique<BackgroundProcess>(command, dir_.Path(), log_);
    EXPECT_TRUE(
        testing::PollUntil([&] { return holder->HasOpen(check_) && LockHeldOn(check_); }));
    holder->Signal(SIGSTOP);
    EXPECT_TRUE(testing::PollUntil([&] { return holder->IsStopped(); }));
    return holder;
  }

  ScratchDir dir_;
  fs::path check_ = dir_.Path() / "Chkfl.txt";
  fs::path log_ = dir_.Path() / "holder.log";
};

// Before, both writers ended with status 0 while the second truncated the first one's file,
// and a writer beside a verify made the verify report damage no disk made.
TEST_F(CliTwoTests, WhileOneHoldsTheCheckFileAnotherIsRefusedAndTruncatesNothing) {
  auto writer = HoldingTest(
      {"write", "--size", "100G", "--block", "4K", "--write-through", "--seconds", "100"});
  const auto sizeHeld = fs::file_size(check_);
  for (const char* command : {"write", "verify"}) {
    const auto second = RunProcess({DISKTEST_CLI, command, "--size", "64K"}, dir_.Path());
    EXPECT_EQ(second.exitCode, 1) << command;
    EXPECT_TRUE(Has(second.err, "Open File Error !")) << second.err;
    EXPECT_EQ(fs::file_size(check_), sizeHeld) << command;
  }
  // Ctrl-C presses Stop, and the program says so with the shell's 130.
  writer->Signal(SIGCONT);
  writer->Signal(SIGINT);
  EXPECT_EQ(writer->WaitForExit(), 130) << writer->Log();
  EXPECT_TRUE(HoldsThePattern(check_, 4096));

  ASSERT_EQ(RunProcess({DISKTEST_CLI, "write", "--size", "64M", "--block", "4K"}, dir_.Path())
                .exitCode,
            0);
  auto verify = HoldingTest({"verify", "--block", "4K", "--unbuffered"});
  const auto second = RunProcess({DISKTEST_CLI, "write", "--size", "64K"}, dir_.Path());
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(fs::file_size(check_), 64u << 20);
  verify->Signal(SIGCONT);
  verify->Signal(SIGINT);
  EXPECT_EQ(verify->WaitForExit(), 130) << verify->Log();
  EXPECT_FALSE(Has(verify->Log(), "FileBuff Error")) << verify->Log();
}

TEST_F(CliTwoTests, AKilledTestHoldsTheCheckFileNoMore) {
  auto writer = HoldingTest(
      {"write", "--size", "100G", "--block", "4K", "--write-through", "--seconds", "100"});
  writer->Signal(SIGKILL);
  const auto next = RunProcess({DISKTEST_CLI, "write", "--size", "64K"}, dir_.Path());
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(fs::file_size(check_), 65536u);
}

}  // namespace
}  // namespace disktest
