// The real disktest-cli with system calls that fail under strace's fault injection: errors,
// interruptions and short counts on the check file and the targets, failed opens, a file
// system that fills up mid-write, and a check file changed by another process mid-verify.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "check_file.h"
#include "cli_summary.h"
#include "direct_io_probe.h"
#include "expected_damage.h"
#include "file_contents.h"
#include "scratch_dir.h"
#include "small_tmpfs.h"
#include "strace_injection.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::CliSummary;
using testing::ExpectedDamage;
using testing::Injection;
using testing::MismatchLine;
using testing::RunCliWithJson;
using testing::ScratchDir;
using testing::WriteCheckFile;
using Lines = std::vector<std::string>;

constexpr std::int64_t Block = 65536;
constexpr std::int64_t MiB = 1 << 20;

class InjectedFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string problem = testing::StraceProblem();
    if (!problem.empty()) GTEST_SKIP() << problem;
  }

  // disktest-cli args in folder (the scratch folder when empty) under strace with inject on
  // calls to the files named.
  CliSummary Run(const std::vector<std::string>& args, const std::string& calls,
                 const std::string& inject, const std::vector<fs::path>& files,
                 const fs::path& folder = {}) {
    const fs::path where = folder.empty() ? dir_.Path() : folder;
    Injection injection{dir_.Path() / "strace.log", {}, calls, inject};
    // A relative name for the opens, the full one for calls on a descriptor.
    for (const fs::path& file : files) {
      injection.paths.push_back(file.filename());
      injection.paths.push_back(where / file);
    }
    std::vector<std::string> program = {DISKTEST_CLI};
    program.insert(program.end(), args.begin(), args.end());
    return RunCliWithJson(testing::UnderStrace(injection, program), where);
  }

  CliSummary RunPlain(const std::vector<std::string>& args, const fs::path& folder = {}) {
    std::vector<std::string> program = {DISKTEST_CLI};
    program.insert(program.end(), args.begin(), args.end());
    return RunCliWithJson(program, folder.empty() ? dir_.Path() : folder);
  }

  fs::path CheckFile() const { return dir_.Path() / "Chkfl.txt"; }

  ScratchDir dir_;
};

struct CallFault {
  const char* inject;
  int exitStatus;
  Lines boxes;
  Lines linesOfTheVerifyAfter;
};

// Block 5's write fails, is interrupted, or comes back short without having written anything.
TEST_F(InjectedFaults, AFaultyWriteBlamesOnlyItsBlock) {
  const std::vector<CallFault> cases = {
      {"pwrite64:error=EIO:when=5",
       1,
       {"Disk Test: Write Error", "Disk Write Test: END !"},
       {MismatchLine(5, Block, 0, 0)}},
      {"pwrite64:error=ENOSPC:when=5",
       1,
       {"Disk Test: Write Error", "Disk Write Test: END !"},
       {MismatchLine(5, Block, 0, 0)}},
      // Retried: nothing to see.
      {"pwrite64:error=EINTR:when=5", 0, {"Disk Write Test: END !"}, {}},
      // 4,096 bytes claimed but not written: the rest of the block still lands in its place.
      {"pwrite64:retval=4096:when=5",
       0,
       {"Disk Write Test: END !"},
       {MismatchLine(5, Block, 0, 0)}},
  };
  for (const CallFault& fault : cases) {
    SCOPED_TRACE(fault.inject);
    fs::remove(CheckFile());
    const auto write = Run({"write", "--size", "1M"}, "pwrite64", fault.inject, {"Chkfl.txt"});
    EXPECT_EQ(write.process.exitCode, fault.exitStatus) << write.process.err;
    EXPECT_EQ(write.Boxes(), fault.boxes);
    EXPECT_EQ(write.json["total_bytes"], MiB);
    EXPECT_EQ(fs::file_size(CheckFile()), static_cast<std::uintmax_t>(MiB));
    const auto verify = RunPlain({"verify"});
    EXPECT_EQ(verify.Lines(), fault.linesOfTheVerifyAfter);
  }
}

// Block 5's read fails, is interrupted, or comes back short: the block is compared with what
// the buffer holds (block 4's data where the read brought none) and the rest reads clean.
TEST_F(InjectedFaults, AFaultyReadBlamesOnlyItsBlock) {
  const std::vector<CallFault> cases = {
      {"pread64:error=EIO:when=5",
       1,
       {"Disk Test: Read Error", "Disk Read Test: END !"},
       {MismatchLine(5, Block, 0, 4)}},
      {"pread64:error=EINTR:when=5", 0, {"Disk Read Test: END !"}, {}},
      {"pread64:retval=4096:when=5", 1, {"Disk Read Test: END !"}, {MismatchLine(5, Block, 0, 4)}},
  };
  WriteCheckFile(CheckFile(), Block, 16);
  for (const CallFault& fault : cases) {
    SCOPED_TRACE(fault.inject);
    const auto verify = Run({"verify"}, "pread64", fault.inject, {"Chkfl.txt"});
    EXPECT_EQ(verify.process.exitCode, fault.exitStatus) << verify.process.err;
    EXPECT_EQ(verify.Boxes(), fault.boxes);
    EXPECT_EQ(verify.Lines(), fault.linesOfTheVerifyAfter);
    EXPECT_EQ(verify.json["total_bytes"], MiB);
  }
}

// A failed open of the check file: the boxes, and nothing is created or truncated.
TEST_F(InjectedFaults, AFailedOpenOfTheCheckFileTouchesNothing) {
  const auto created = Run({"write", "--size", "1M"}, "openat", "openat:error=EIO", {"Chkfl.txt"});
  EXPECT_EQ(created.process.exitCode, 1);
  EXPECT_EQ(created.Boxes(), (Lines{"Disk Test: Open File Error !", "Disk Write Test: END !"}));
  EXPECT_EQ(created.json["total_size"], "");
  EXPECT_FALSE(fs::exists(CheckFile()));

  WriteCheckFile(CheckFile(), Block, 4);
  const auto truncated =
      Run({"write", "--size", "1M"}, "openat", "openat:error=EACCES", {"Chkfl.txt"});
  EXPECT_EQ(truncated.process.exitCode, 1);
  EXPECT_EQ(fs::file_size(CheckFile()), static_cast<std::uintmax_t>(4 * Block));

  const auto verify = Run({"verify"}, "openat", "openat:error=ENOENT", {"Chkfl.txt"});
  EXPECT_EQ(verify.process.exitCode, 1);
  EXPECT_EQ(verify.Boxes(), (Lines{"Open File Error !", "Disk Read Test: END !"}));
  EXPECT_EQ(verify.json["run_state"], 2);
}

struct LockRefusal {
  const char* inject;  // the check file's third fcntl is the lock, after F_GETFL and F_SETFL
  bool warns;          // that the check file is used unlocked
};

// Before, a file system that refused OFD locks (some FUSE file systems, NFS without its lock
// daemon) made every write and verify fail with "Open File Error !".
TEST_F(InjectedFaults, AFileSystemWithoutLocksIsStillTested) {
  const LockRefusal cases[] = {
      {"fcntl:error=EINVAL:when=3", false},
      {"fcntl:error=ENOLCK:when=3 flock:error=ENOLCK", true},
      {"fcntl:error=EOPNOTSUPP:when=3 flock:error=EOPNOTSUPP", true},
  };
  for (const LockRefusal& refusal : cases) {
    SCOPED_TRACE(refusal.inject);
    fs::remove(CheckFile());
    const auto write = Run({"write", "--size", "1M", "--block", "64K"}, "fcntl,flock",
                           refusal.inject, {"Chkfl.txt"});
    EXPECT_EQ(write.process.exitCode, 0) << write.process.err;
    EXPECT_EQ(write.Boxes(), Lines{"Disk Write Test: END !"});
    EXPECT_EQ(fs::file_size(CheckFile()), static_cast<std::uintmax_t>(MiB));
    const auto verify = Run({"verify", "--block", "64K"}, "fcntl,flock", refusal.inject,
                            {"Chkfl.txt"});
    EXPECT_EQ(verify.process.exitCode, 0) << verify.process.err;
    EXPECT_EQ(verify.Boxes(), Lines{"Disk Read Test: END !"});
    for (const auto* run : {&write, &verify}) {
      EXPECT_EQ(testing::Has(run->process.err, "refuses file locks"), refusal.warns)
          << run->process.err;
    }
  }
}

TEST_F(InjectedFaults, AFailedOpenOfATargetOrTheTraceLogIsItsBox) {
  testing::MakeSparseImage(dir_.Path() / "image.img", 16 * MiB);
  std::ofstream{dir_.Path() / "KubDiskTest.Log"} << std::string(16, '\0');

  const auto random = Run({"random", "--target", "image.img", "--seconds", "1"}, "openat",
                          "openat:error=EACCES", {"image.img"});
  EXPECT_EQ(random.process.exitCode, 1);
  EXPECT_EQ(random.Boxes(), (Lines{"Open File Error !", "END !"}));
  EXPECT_EQ(random.json["run_state"], 3);

  const auto replayTarget =
      Run({"replay", "--target", "image.img"}, "openat", "openat:error=EIO", {"image.img"});
  EXPECT_EQ(replayTarget.process.exitCode, 1);
  EXPECT_EQ(replayTarget.Boxes(), (Lines{"Open File Error !", "END !"}));
  EXPECT_EQ(replayTarget.json["run_state"], 4);

  const auto replayLog =
      Run({"replay", "--target", "image.img"}, "openat", "openat:error=EIO", {"KubDiskTest.Log"});
  EXPECT_EQ(replayLog.process.exitCode, 1);
  EXPECT_EQ(replayLog.Boxes(), Lines{"Open Log File Error !"});
  EXPECT_EQ(replayLog.json["run_state"], 0);
}

// Reads of the targets that fail: each is one box. The random read counts it all the same; the
// replay counts only what its reads returned (before, the failed record's bytes too).
TEST_F(InjectedFaults, AFailedTargetReadIsOneBox) {
  testing::MakeSparseImage(dir_.Path() / "image.img", 16 * MiB);
  testing::WriteTraceLog(dir_.Path() / "KubDiskTest.Log", {{0, 4096}, {100, 8192}, {200, 65536}});
  const auto replay = Run({"replay", "--target", "image.img"}, "pread64",
                          "pread64:error=EIO:when=2", {"image.img"});
  EXPECT_EQ(replay.process.exitCode, 1);
  EXPECT_EQ(replay.Boxes(), (Lines{"Read Error", "END !"}));
  EXPECT_EQ(replay.json["total_bytes"], 4096 + 65536);

  const auto random = Run({"random", "--target", "image.img", "--request", "64K", "--seconds", "1"},
                          "pread64", "pread64:error=EIO:when=3", {"image.img"});
  EXPECT_EQ(random.process.exitCode, 1);
  EXPECT_EQ(random.Boxes(), (Lines{"Read Error", "END !"}));
  EXPECT_EQ(random.json["run_state"], 3);
}

// The file system fills up while the write runs: the process is stopped after its 8th block,
// another file takes the rest of the room, and every later block fails.
TEST_F(InjectedFaults, AFileSystemThatFillsUpMidWriteFailsTheRestOfTheBlocks) {
  const fs::path small = dir_.Path() / "small";
  const testing::SmallTmpfs tmpfs(small, MiB);
  if (!tmpfs.Mounted() && ::geteuid() != 0) GTEST_SKIP() << tmpfs.Problem();
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Problem();
  auto running = std::async(std::launch::async, [&] {
    return Run({"write"}, "pwrite64", "pwrite64:signal=SIGSTOP:when=8", {"Chkfl.txt"}, small);
  });
  const pid_t stopped = testing::WaitForInjectedStop(dir_.Path() / "strace.log");
  std::uint64_t taken = 0;
  if (stopped > 0) {
    taken = testing::FillUp(small / "other.bin");
    ::kill(stopped, SIGCONT);
  }
  const auto write = running.get();
  ASSERT_GT(stopped, 0) << write.process.err;
  EXPECT_GT(taken, 0u);
  EXPECT_EQ(write.process.exitCode, 1) << write.process.err;
  const std::int64_t blocks = write.json["total_bytes"].get<std::int64_t>() / Block;
  ASSERT_GT(blocks, 8);
  const auto boxes = write.Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Disk Test: Write Error"), blocks - 8);
  EXPECT_EQ(boxes.back(), "Disk Write Test: END !");
  EXPECT_EQ(fs::file_size(small / "Chkfl.txt"), static_cast<std::uintmax_t>(8 * Block))
      << "nothing of a failed block is left in the file";

  fs::remove(small / "other.bin");
  const auto verify = RunPlain({"verify"}, small);
  EXPECT_EQ(verify.process.exitCode, 0) << verify.process.err;
  EXPECT_EQ(verify.json["total_bytes"], 8 * Block);
}

// Where the kernel refuses io_uring (a seccomp filter, an old kernel), an unbuffered verify goes
// one block at a time and tells the same; the write, which grows its check file through a
// thread of its own, never needed it.
TEST_F(InjectedFaults, WithoutIoUringUnbufferedTestsGoOneBlockAtATime) {
  if (const std::string problem = testing::NoUnbufferedOpenIn(dir_.Path()); !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  for (const char* refusal : {"io_uring_setup:error=ENOSYS", "io_uring_setup:error=EPERM"}) {
    SCOPED_TRACE(refusal);
    for (const auto& [command, inFlight] : {std::pair{"write", 8}, std::pair{"verify", 1}}) {
      const auto run = Run({command, "--unbuffered", "--size", "1M", "--queue-depth", "8"},
                           "io_uring_setup", refusal, {});
      EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
      EXPECT_EQ(run.json["blocks_in_flight"], inFlight) << command;
      EXPECT_EQ(run.json["total_bytes"], MiB);
      EXPECT_EQ(run.Lines(), Lines{});
    }
  }
  const auto queued = RunPlain({"verify", "--unbuffered", "--queue-depth", "16"});
  EXPECT_EQ(queued.json["blocks_in_flight"], 16);
}

// Every pair of a way and a change, the ways outermost.
template <class Way, class Change>
std::vector<std::pair<Way, Change>> WayAndChange(const std::vector<Way>& ways,
                                                  const std::vector<Change>& changes) {
  std::vector<std::pair<Way, Change>> pairs;
  for (const Way& way : ways) {
    for (const Change& change : changes) pairs.emplace_back(way, change);
  }
  return pairs;
}

// Another process changes the check file while the verify has read four of its blocks: one
// read at a time through the cache, and unbuffered with all sixteen blocks' reads going into
// the queue, held at the fourth.
TEST_F(InjectedFaults, ACheckFileChangedMidVerifyIsReportedFromThereOn) {
  struct Way {
    std::vector<std::string> args;
    std::string call;
  };
  std::vector<Way> ways = {{{"verify"}, "pread64"}};
  if (testing::NoUnbufferedOpenIn(dir_.Path()).empty()) {
    ways.push_back({{"verify", "--unbuffered", "--queue-depth", "32"}, "io_uring_enter"});
  }
  struct Change {
    const char* what;
    void (*apply)(const fs::path&);
    Lines lines;
    nlohmann::json damage;
  };
  Lines truncatedLines;
  // The file ends after block 4: each later read gets nothing and the buffer keeps block 4's
  // data, which the lines show; the verdict counts blocks 5 to 16 as missing data. Lost up to
  // the end of the file, they read as a medium that drops beyond its first four blocks.
  for (std::int64_t k = 5; k <= 16; ++k) truncatedLines.push_back(MismatchLine(k, Block, 0, 4));
  const std::vector<Change> changes = {
      {"truncated to four blocks", [](const fs::path& file) { fs::resize_file(file, 4 * Block); },
       truncatedLines,
       ExpectedDamage(MiB, {{4 * Block, 12 * Block, "missing"}}, {{"drops", 4 * Block, 4 * Block}})},
      {"block 10 zeroed",
       [](const fs::path& file) {
         std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
         out.seekp(9 * Block);
         out.write(std::string(Block, '\0').data(), Block);
       },
       {MismatchLine(10, Block, 0, 0)},
       ExpectedDamage(MiB, {{9 * Block, Block, "zeroed"}}, std::nullopt)},
  };
  for (const auto& [way, change] : WayAndChange(ways, changes)) {
    SCOPED_TRACE(change.what + std::string(" ") + way.call);
    WriteCheckFile(CheckFile(), Block, 16);
    fs::remove(dir_.Path() / "strace.log");
    auto running = std::async(std::launch::async, [&] {
      // The ring's calls name no file.
      const std::vector<fs::path> files =
          way.call == "pread64" ? std::vector<fs::path>{"Chkfl.txt"} : std::vector<fs::path>{};
      return Run(way.args, way.call, way.call + ":signal=SIGSTOP:when=4", files);
    });
    const pid_t stopped = testing::WaitForInjectedStop(dir_.Path() / "strace.log");
    if (stopped > 0) {
      change.apply(CheckFile());
      ::kill(stopped, SIGCONT);
    }
    const auto verify = running.get();
    ASSERT_GT(stopped, 0) << verify.process.err;
    EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
    EXPECT_EQ(verify.Lines(), change.lines);
    EXPECT_EQ(verify.Boxes(), Lines{"Disk Read Test: END !"});
    EXPECT_EQ(verify.json["total_bytes"], MiB);
    EXPECT_EQ(verify.json["damage"], change.damage);
  }
}

// A probe killed while its blocks go back (once they are written and flushed, before they are
// read back) or once they are back, before its undo file is removed: --restore leaves the image
// as it was.
TEST_F(InjectedFaults, AProbeKilledWhilePuttingBackIsUndoneByRestore) {
  const fs::path image = dir_.Path() / "card.img";
  testing::MakeImageOfNoise(image, 8 * MiB, 5);
  const std::string before = testing::FileContents(image);
  const std::vector<std::string> probe = {"probe", "--target", "card.img", "--undo", "undo.bin"};
  // The put-back's flush is the last of the image's.
  const auto counted = Run(probe, "fdatasync", "", {"card.img"});
  ASSERT_EQ(testing::FileContents(image), before) << counted.process.err;
  std::ifstream log(dir_.Path() / "strace.log");
  int flushes = 0;
  for (std::string line; std::getline(log, line);) {
    flushes += line.find("fdatasync(") != std::string::npos;
  }
  ASSERT_GT(flushes, 0);
  struct Moment {
    std::string calls;
    std::string inject;
    fs::path file;
  };
  for (const Moment& moment :
       {Moment{"fdatasync", "fdatasync:signal=SIGKILL:when=" + std::to_string(flushes),
               "card.img"},
        Moment{"unlink,unlinkat", "unlink:signal=SIGKILL unlinkat:signal=SIGKILL", "undo.bin"}}) {
    SCOPED_TRACE(moment.inject);
    const auto killed = Run(probe, moment.calls, moment.inject, {moment.file});
    ASSERT_TRUE(fs::exists(dir_.Path() / "undo.bin")) << killed.process.err;
    const auto restored = RunPlain({"probe", "--restore", "undo.bin"});
    EXPECT_EQ(restored.process.exitCode, 0) << restored.process.err;
    EXPECT_FALSE(fs::exists(dir_.Path() / "undo.bin"));
    EXPECT_EQ(testing::FileContents(image), before);
  }
}

}  // namespace
}  // namespace disktest
