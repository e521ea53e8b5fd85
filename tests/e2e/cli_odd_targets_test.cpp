// Targets of random and replay that are neither a block device nor a regular file: refused with
// the open failure, at once, without being opened. Before, a FIFO held the test in a read for
// good (--seconds and Ctrl-C did nothing), and a character device was read as if it were a disk.
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/linux/unique_fd.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::Has;
using testing::ScratchDir;

struct OddTarget {
  const char* name;
  std::function<void(const fs::path&)> make;  // makes the target at the path (may skip)
};

class CliOddTarget : public ::testing::TestWithParam<OddTarget> {};

TEST_P(CliOddTarget, IsTheOpenFailureForRandomAndReplay) {
  ScratchDir dir;
  const fs::path target = dir.Path() / "target";
  GetParam().make(target);
  if (IsSkipped() || HasFatalFailure()) return;
  testing::WriteTraceLog(dir.Path() / "KubDiskTest.Log", {{0, 4096}});
  for (const char* command : {"random", "replay"}) {
    SCOPED_TRACE(command);
    // A test that ran would last its second; one that hung would meet the time-out.
    const auto result = testing::RunProcess(
        {DISKTEST_CLI, command, "--target", target.string(), "--request", "4K", "--seconds", "1"},
        dir.Path(), 20000);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The box, the reason on a line of its own, the end box: nothing else.
    const std::string opening = "Open File Error !\ndisktest-cli: the file could not be opened: ";
    EXPECT_EQ(result.err.rfind(opening, 0), 0u) << result.err;
    EXPECT_TRUE(result.err.ends_with("\nEND !\n")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliOddTarget,
    ::testing::Values(
        OddTarget{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        OddTarget{"CharacterDevice",
                  [](const fs::path& p) {
                    // /dev/zero's numbers: it reads for ever and measures 0 bytes.
                    if (::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0) {
                      GTEST_SKIP() << "needs the right to make device nodes";
                    }
                  }},
        OddTarget{"LinkToACharacterDevice",
                  [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        OddTarget{"Directory", [](const fs::path& p) { fs::create_directory(p); }},
        OddTarget{"Socket",
                  [](const fs::path& p) {
                    const linux_host::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
                    sockaddr_un address{};
                    address.sun_family = AF_UNIX;
                    ASSERT_LT(p.string().size(), sizeof address.sun_path);
                    std::strcpy(address.sun_path, p.c_str());
                    ASSERT_EQ(::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address),
                                     sizeof address),
                              0);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
