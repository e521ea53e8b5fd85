// No program that the tests build or run can restart the machine: only the two shipped
// programs carry the real restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "file_contents.h"
#include "platform/machine_restart.h"
#include "platform/restart_standin.h"

namespace disktest {
namespace {

// The real restart unit's mark, kept reversed here so that this program does not carry it.
std::string RealRestartMark() {
  std::string mark = "tinu-tratser-laer-tsetksid";
  std::reverse(mark.begin(), mark.end());
  return mark;
}

// An ELF executable or position-independent executable (not an object file or an archive).
bool IsProgram(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char header[18] = {};
  if (!in.read(header, sizeof header)) return false;
  if (std::memcmp(header, "\x7f" "ELF", 4) != 0) return false;
  const int type = static_cast<unsigned char>(header[16]);
  return type == 2 || type == 3;
}

bool CarriesRealRestart(const std::filesystem::path& file) {
  return testing::FileContents(file).find(RealRestartMark()) != std::string::npos;
}

TEST(RestartGuard, OnlyTheShippedProgramsCarryTheRealRestart) {
  int programs = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DISKTEST_BUILD_DIR)) {
    if (!entry.is_regular_file() || !IsProgram(entry.path())) continue;
    ++programs;
    const std::string name = entry.path().filename().string();
    if (name == "disktest" || name == "disktest-cli") continue;
    EXPECT_FALSE(CarriesRealRestart(entry.path())) << entry.path();
  }
  EXPECT_GE(programs, 4);
  EXPECT_TRUE(CarriesRealRestart(DISKTEST_CLI_PROGRAM)) << "the shipped program cannot restart";
}

TEST(RestartGuard, ThisProgramRecordsRestartsInsteadOfMakingThem) {
  // Linking this call needs the stand-in, and the stand-in cannot be linked with the real unit:
  // the request is counted and the machine goes on.
  const int before = platform::RecordedRestartRequests();
  EXPECT_EQ(platform::RequestRestart(), std::nullopt);
  EXPECT_EQ(platform::RecordedRestartRequests(), before + 1);
}

}  // namespace
}  // namespace disktest
