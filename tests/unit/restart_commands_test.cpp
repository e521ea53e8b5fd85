// The real restart's choice of command, run against fake commands in a folder of their own that
// is also the whole PATH of the process that starts them: the real commands cannot be reached.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_contents.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;

struct CommandCase {
  const char* name;
  bool systemdRuns;
  mode_t systemctlMode;  // 0: no systemctl
  mode_t shutdownMode;   // 0: no shutdown
  const char* started;   // the command line the fakes recorded, "" for none
};

class RestartCommands : public ::testing::TestWithParam<CommandCase> {};

// A fake that records its name and arguments and does nothing else.
void MakeFake(const fs::path& folder, const std::string& name, mode_t mode,
              const fs::path& record) {
  if (mode == 0) return;
  const fs::path fake = folder / name;
  std::ofstream(fake) << "#!/bin/sh\necho \"" << name << " $*\" >> '" << record.string() << "'\n";
  ::chmod(fake.c_str(), mode);
}

TEST_P(RestartCommands, TheInitSystemsGracefulRestartIsStarted) {
  const CommandCase& c = GetParam();
  testing::ScratchDir dir;
  const fs::path fakes = dir.Path() / "fakes";
  const fs::path marker = dir.Path() / "systemd-runs";
  const fs::path record = dir.Path() / "record";
  fs::create_directory(fakes);
  if (c.systemdRuns) fs::create_directory(marker);
  MakeFake(fakes, "systemctl", c.systemctlMode, record);
  MakeFake(fakes, "shutdown", c.shutdownMode, record);
  const auto result = testing::RunProcess({RESTART_COMMAND_RUNNER, fakes.string(), marker.string()},
                                          dir.Path(), 30000, {"PATH=" + fakes.string()});
  if (*c.started == '\0') {
    // Nothing was started, so nothing can write the record later.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_FALSE(fs::exists(record));
    return;
  }
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The command is not waited for: its record comes when it has run.
  ASSERT_TRUE(testing::PollUntil(
      [&] { return testing::Has(testing::FileContents(record), "\n"); }, 30000));
  EXPECT_EQ(testing::FileContents(record), std::string(c.started) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    , RestartCommands,
    ::testing::Values(
        CommandCase{"SystemdRebootsWhereItRuns", true, 0755, 0755, "systemctl reboot"},
        CommandCase{"ShutdownWithoutSystemd", false, 0755, 0755, "shutdown -r now"},
        CommandCase{"ShutdownWhereSystemctlIsMissing", true, 0, 0755, "shutdown -r now"},
        CommandCase{"ShutdownWhereSystemctlCannotRun", true, 0644, 0755, "shutdown -r now"},
        CommandCase{"NothingWithoutEither", true, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
