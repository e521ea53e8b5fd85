// Power cuts on the fault file system's volatile write cache while the real disktest-cli writes
// with flushes recorded in a witness journal: the writer is killed with the cut, the medium is
// mounted again, and verify --witness must tell what the medium lost of what it had acknowledged
// exactly as the cut's own log has it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "background_process.h"
#include "cli_summary.h"
#include "core/size_text.h"
#include "fault_mount.h"
#include "file_contents.h"
#include "platform/linux/unique_fd.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "witness_journal_file.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FaultMount;
using testing::FileContents;
using testing::Has;
using testing::RunCliWithJson;
using testing::ScratchDir;

constexpr const char* CheckFile = "Chkfl.txt";
constexpr std::int64_t Piece = 4096;          // the writer's block and the cache's grain
constexpr std::int64_t WrittenBytes = 2 << 20;
constexpr std::int64_t FlushEvery = 32 << 10;
constexpr int Cuts = 20;

// What the cut's log says became of the pieces that were not stable.
struct CutLog {
  std::int64_t acknowledgedDropped = 0;  // bytes a flush had returned for
  std::int64_t inFlightDroppedInFile = 0;  // bytes after the last flush, below the new length
  std::int64_t inFlightKept = 0;
  std::int64_t length = -1;  // the file's length after the cut
};

CutLog ReadCutLog(const std::string& text) {
  struct Dropped {
    std::int64_t offset, bytes;
  };
  CutLog log;
  std::vector<Dropped> inFlightDropped;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what, state;
    std::int64_t offset = 0, bytes = 0;
    words >> what;
    if (what == "length") words >> log.length;
    if (what != "kept" && what != "dropped") continue;
    words >> offset >> bytes >> state;
    const bool acknowledged = state == "acknowledged";
    if (what == "kept" && !acknowledged) log.inFlightKept += bytes;
    if (what == "dropped" && acknowledged) log.acknowledgedDropped += bytes;
    if (what == "dropped" && !acknowledged) inFlightDropped.push_back({offset, bytes});
  }
  for (const Dropped& dropped : inFlightDropped) {
    if (dropped.offset < log.length) log.inFlightDroppedInFile += dropped.bytes;
  }
  return log;
}

struct CacheCase {
  const char* name;
  const char* mode;
  std::int64_t cacheBytes;
  std::uint64_t firstSeed;
};

class PowerCut : public ::testing::TestWithParam<CacheCase> {
 protected:
  bool Mount(std::vector<std::string> options) {
    options.insert(options.begin(), {"--image", image_.string(), "--name", CheckFile,
                                     "--capacity", std::to_string(4 * WrittenBytes)});
    mount_ = std::make_unique<FaultMount>(FAULT_FS, mountFolder_, options);
    return mount_->Mounted();
  }

  ScratchDir dir_;
  fs::path image_ = dir_.Path() / "medium.img";
  fs::path mountFolder_ = dir_.Path() / "mount";
  fs::path journal_ = dir_.Path() / "journal.wit";
  fs::path cutLog_ = dir_.Path() / "cut.log";
  std::unique_ptr<FaultMount> mount_;
};

#define MOUNT_OR_SKIP(...)                                        \
  if (!Mount(__VA_ARGS__)) {                                      \
    if (mount_->FuseMissing()) GTEST_SKIP() << mount_->Problem(); \
    FAIL() << mount_->Problem();                                  \
  }

TEST_P(PowerCut, VerifyAgainstTheWitnessBlamesExactlyTheAcknowledgedBytesTheCutDropped) {
  const CacheCase& c = GetParam();
  // Over all the cuts: bytes in flight that the medium kept, as the verify counted them.
  std::int64_t inFlightCounted = 0;
  for (std::uint64_t seed = c.firstSeed; seed < c.firstSeed + Cuts; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    // After a few flushes, before the last block.
    const std::int64_t cutAtWrite = std::uniform_int_distribution<std::int64_t>(
        3 * FlushEvery / Piece, WrittenBytes / Piece - 1)(random);
    for (const fs::path& file : {image_, journal_, cutLog_}) fs::remove(file);
    MOUNT_OR_SKIP({"--cache", c.mode, "--cache-size", std::to_string(c.cacheBytes),
                   "--cache-grain", std::to_string(Piece), "--cache-seed", std::to_string(seed),
                   "--cut-at-write", std::to_string(cutAtWrite), "--cut-log", cutLog_.string()});
    {
      testing::BackgroundProcess writer(
          {DISKTEST_CLI, "write", "--size", std::to_string(WrittenBytes), "--block",
           std::to_string(Piece), "--flush-every", std::to_string(FlushEvery), "--witness",
           journal_.string(), "-C", mountFolder_.string()},
          dir_.Path(), dir_.Path() / "write.log");
      ASSERT_TRUE(testing::PollUntil([&] { return fs::exists(cutLog_); }, 60000))
          << writer.Log() << mount_->Log();
      writer.Signal(SIGKILL);
    }
    const CutLog cut = ReadCutLog(FileContents(cutLog_));
    ASSERT_GE(cut.length, 0) << FileContents(cutLog_);
    const auto journal = testing::JournalAt(journal_);
    ASSERT_TRUE(journal);
    const std::int64_t acknowledged = journal->acknowledgedBytes;
    ASSERT_GT(acknowledged, 0);

    // The power comes back: a new mount shows only what the medium keeps.
    mount_.reset();
    MOUNT_OR_SKIP({});
    const auto verify = RunCliWithJson({DISKTEST_CLI, "verify", "--block", std::to_string(Piece),
                                        "--witness", journal_.string(), "-C",
                                        mountFolder_.string()},
                                       dir_.Path());
    ASSERT_TRUE(verify.json.contains("durability")) << verify.process.err;
    const auto& durability = verify.json["durability"];
    EXPECT_EQ(durability["acknowledged_bytes"], acknowledged);
    EXPECT_EQ(durability["acknowledged_lost_bytes"], cut.acknowledgedDropped);
    EXPECT_EQ(durability["unacknowledged_bytes"],
              std::max<std::int64_t>(cut.length - acknowledged, 0));
    EXPECT_EQ(durability["unacknowledged_lost_bytes"], cut.inFlightDroppedInFile);
    EXPECT_EQ(verify.process.exitCode, cut.acknowledgedDropped > 0 ? 1 : 0) << verify.process.err;
    EXPECT_EQ(Has(verify.process.err,
                  "bottom line: the medium lost data it had acknowledged as written: " +
                      Grouped(cut.acknowledgedDropped) + " of " + Grouped(acknowledged)),
              cut.acknowledgedDropped > 0)
        << verify.process.err;
    const std::string mode = c.mode;
    // An honest cache keeps every acknowledged byte, and what it wrote out on its own of the
    // bytes in flight is counted; a liar's cache of more than a flush's worth always holds
    // acknowledged bytes at the cut.
    if (mode == "honest") {
      EXPECT_EQ(cut.acknowledgedDropped, 0);
    }
    if (mode == "liar") {
      EXPECT_GT(cut.acknowledgedDropped, 0);
    }
    if (mode != "reorder") {
      EXPECT_EQ(cut.inFlightKept, 0);
    }
    inFlightCounted += durability["unacknowledged_bytes"].get<std::int64_t>();
    mount_.reset();
  }
  // The seeds reach cuts where part of what was in flight survived.
  if (std::string(c.mode) != "liar") {
    EXPECT_GT(inFlightCounted, 0);
  }
}

// Three pieces flushed, two more written: reads see all five until the control file cuts the
// power; then the medium takes nothing more, and a remount shows what was stable.
TEST_P(PowerCut, TheControlFileCutsAndARemountShowsOnlyWhatWasStable) {
  const CacheCase& c = GetParam();
  MOUNT_OR_SKIP({"--cache", c.mode, "--cache-grain", std::to_string(Piece), "--cache-seed",
                 std::to_string(c.firstSeed), "--cut-log", cutLog_.string()});
  const fs::path file = mountFolder_ / CheckFile;
  std::string written;
  for (int piece = 0; piece < 5; ++piece) {
    written += std::string(Piece, static_cast<char>('a' + piece));
  }
  {
    const linux_host::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    EXPECT_EQ(::pwrite(fd.Get(), written.data(), 3 * Piece, 0), 3 * Piece);
    EXPECT_EQ(::fdatasync(fd.Get()), 0);
    EXPECT_EQ(::pwrite(fd.Get(), written.data() + 3 * Piece, 2 * Piece, 3 * Piece), 2 * Piece);
  }
  EXPECT_TRUE(FileContents(file) == written);
  std::ofstream(mountFolder_ / ".fault_fs_cut") << "cut";
  ASSERT_TRUE(fs::exists(cutLog_));
  const std::string log = FileContents(cutLog_);
  EXPECT_TRUE(Has(log, "cut by the control file")) << log;
  {
    const linux_host::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    EXPECT_EQ(::pwrite(fd.Get(), written.data(), 1, 0), -1);
    EXPECT_EQ(errno, EIO);
  }
  mount_.reset();
  MOUNT_OR_SKIP({});
  // Reorder: what the log says was kept, in the place it was written.
  std::string stable = std::string(c.mode) == "honest" ? written.substr(0, 3 * Piece) : "";
  if (std::string(c.mode) == "reorder") {
    const CutLog cut = ReadCutLog(log);
    stable.assign(static_cast<std::size_t>(cut.length), '\0');
    std::istringstream lines(log);
    for (std::string what, offset, bytes, state; lines >> what;) {
      if (what != "kept") continue;
      lines >> offset >> bytes >> state;
      const auto at = std::stoull(offset);
      stable.replace(at, std::stoull(bytes), written.substr(at, std::stoull(bytes)));
    }
  }
  EXPECT_TRUE(FileContents(file) == stable) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Caches, PowerCut,
    ::testing::Values(
        // Smaller than a flush's worth: some of the bytes in flight are on the medium at the cut.
        CacheCase{"honest", "honest", 6 * Piece, 1000},
        CacheCase{"liar", "liar", 32 * Piece, 2000},
        CacheCase{"reorder", "reorder", 32 * Piece, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
