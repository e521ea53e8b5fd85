// disktest-cli drives: what the names mean on this machine, with a drive-letter folder of the
// test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "loop_device.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::LoopDevice;
using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

// The listing's line for name, or empty.
std::string LineOf(const std::string& out, const std::string& name) {
  // The newline and two spaces tie the name to the start of an entry, and the space after it stops
  // a name from matching a longer one, such as loop1 against loop10.
  const std::size_t start = out.find("\n  " + name + " ");
  if (start == std::string::npos) return {};
  const std::size_t end = out.find('\n', start + 1);
  // The result drops the newline but keeps the indent. If the last line has no newline, end is
  // npos, the length stays huge and substr stops at the end of the text.
  return out.substr(start + 1, end - start - 1);
}

// The program finds its drive letters in the configuration folder this names.
class ConfigurationHome {
 public:
  explicit ConfigurationHome(const fs::path& home) : letters_(home / "disktest" / "dosdevices") {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_ = old;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    fs::create_directories(letters_);
  }
  ~ConfigurationHome() {
    // An empty optional means the variable was not set at all, so it is removed again rather than
    // left as an empty value.
    if (previous_) {
      ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  const fs::path& Letters() const { return letters_; }

 private:
  fs::path letters_;
  std::optional<std::string> previous_;
};

TEST(CliDrives, ListsThePhysicalDrivesDeviceNamesAndDriveLetters) {
  ScratchDir dir;
  // Declared after dir, so the variable is restored before the scratch directory goes. It has to
  // exist before the program is run.
  ConfigurationHome home(dir.Path() / "config");
  fs::create_directory(dir.Path() / "mnt");
  testing::MakeSparseImage(dir.Path() / "image.img", 1 << 20);
  // A link with one colon is listed as the volume M:\, one with two colons as the device \\.\M:,
  // so the same letter gives two separate entries.
  fs::create_symlink(dir.Path() / "mnt", home.Letters() / "m:");
  fs::create_symlink(dir.Path() / "image.img", home.Letters() / "m::");
  // The target is never created: a dangling link must still be listed, as not reachable, with the
  // exit status staying 0.
  fs::create_symlink(dir.Path() / "nowhere", home.Letters() / "n:");

  const auto result = RunProcess({DISKTEST_CLI, "drives"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.out, "Physical drives: \\\\.\\PHYSICALDRIVEn")) << result.out;
  EXPECT_TRUE(Has(result.out, "Device names: \\\\.\\NAME is /dev/NAME")) << result.out;
  EXPECT_TRUE(Has(result.out, "Drive letters: " + home.Letters().string())) << result.out;
  const std::string mount = LineOf(result.out, "M:\\");
  EXPECT_TRUE(Has(mount, (dir.Path() / "mnt").string() + " ")) << result.out;
  EXPECT_TRUE(Has(mount, "volume of ")) << result.out;
  const std::string device = LineOf(result.out, "\\\\.\\M:");
  EXPECT_TRUE(Has(device, (dir.Path() / "image.img").string() + " ")) << result.out;
  EXPECT_TRUE(Has(device, "file, 1,048,576 bytes, measured as a volume ")) << result.out;
  const std::string unreachable = LineOf(result.out, "N:\\");
  EXPECT_TRUE(Has(unreachable, (dir.Path() / "nowhere").string() + " ")) << result.out;
  EXPECT_TRUE(Has(unreachable, "not reachable")) << result.out;
}

TEST(CliDrives, ShowsALoopDeviceByNameAndBehindADriveLetter) {
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "disk.img", 64 << 20);
  const LoopDevice loop(dir.Path() / "disk.img");
  // Only a machine without loop devices skips the test; any other failure to attach fails at the
  // assertion below.
  if (!loop.Attached() && loop.LoopMissing()) GTEST_SKIP() << loop.Problem();
  ASSERT_TRUE(loop.Attached()) << loop.Problem();
  ConfigurationHome home(dir.Path() / "config");
  fs::create_symlink(loop.Path(), home.Letters() / "l::");

  const auto result = RunProcess({DISKTEST_CLI, "drives"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The raw size is 64 << 20 = 67,108,864 bytes, and the size measured as a drive is 1,306,624
  // bytes smaller, so the entry must show both figures.
  EXPECT_TRUE(Has(LineOf(result.out, "\\\\.\\" + loop.Name()),
                  "67,108,864 bytes, measured as a drive 65,802,240 bytes"))
      << result.out;
  EXPECT_TRUE(
      Has(LineOf(result.out, "\\\\.\\L:"), "block device " + loop.Name() + ", 67,108,864 bytes"))
      << result.out;
}

}  // namespace
}  // namespace disktest
