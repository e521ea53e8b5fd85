// The cycle's verdict on a small file system whose free space changes between a cycle's write
// and a later cycle's verify: only the check file's own contents may speak.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "cycle_test.h"
#include "process_runner.h"
#include "small_tmpfs.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::Has;
using testing::ProcessResult;
using testing::RunProcess;

constexpr std::uint64_t MiB = 1 << 20;

class CycleVerdict : public testing::CycleTest {
 protected:
  ProcessResult Cycle() {
    return RunProcess({DISKTEST_CLI, "cycle", "--size", "8M", "--no-restart", "--json"}, work_,
                      120000, CycleEnvironment());
  }
};

// What happens between the first cycle (write and verify) and the next one (verify only).
struct Between {
  const char* what;
  std::function<void(const fs::path& work)> change;
};

// Before, the next verify took the free space then as what the write had written: it called
// the room freed "missing" and the medium one that "drops" what lies beyond the file.
TEST_F(CycleVerdict, WhatHappensBesideTheCheckFileLeavesTheVerdictAlone) {
  const Between cases[] = {
      {"another file removed",
       [](const fs::path& work) { fs::remove(work / "other.bin"); }},
      {"the write stopped after 1 MiB",
       [](const fs::path& work) { fs::resize_file(work / "Chkfl.txt", MiB); }},
  };
  for (const Between& between : cases) {
    SCOPED_TRACE(between.what);
    fs::remove_all(work_);
    const testing::SmallTmpfs tmpfs(work_, 6 * MiB);
    if (!tmpfs.Mounted()) GTEST_SKIP() << tmpfs.Problem();
    {
      std::ofstream other(work_ / "other.bin", std::ios::binary);
      other << std::string(2 * MiB, 'o');
    }
    const ProcessResult first = Cycle();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto written = fs::file_size(CheckFile());
    ASSERT_LT(written, 8 * MiB) << "the write stopped at the free space";

    between.change(work_);
    const ProcessResult next = Cycle();
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_FALSE(Has(next.err, "capacity:")) << next.err;
    const auto summary = nlohmann::json::parse(next.out);
    EXPECT_EQ(summary["damage"]["lost_bytes"], 0);
    EXPECT_EQ(summary["damage"]["classes"]["missing"], 0);
    EXPECT_EQ(summary["damage"]["capacity"], nullptr);
    EXPECT_EQ(summary["damage"]["ok_bytes"], fs::file_size(CheckFile()) / 65536 * 65536);
  }
}

}  // namespace
}  // namespace disktest
