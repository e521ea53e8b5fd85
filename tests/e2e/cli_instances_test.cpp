// The instance count of disktest-cli processes across sessions, users and crashes: the restart
// is machine-wide, so every instance counts wherever it was started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"
#include "core/instance_count.h"
#include "observed_instance_count.h"
#include "platform/instance_posts.h"
#include "platform/linux/linux_host.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::ObservedInstanceCount;
using testing::BackgroundProcess;
using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

constexpr const char* otherInstanceNote = "restart step: another instance is counted; no restart";
constexpr const char* soleInstanceNote = "restart step: no other instance is counted";

class CliInstances : public ::testing::Test {
 protected:
  CliInstances() {
    // Folders any user may reach and write to, as the machine's own is.
    ::chmod(dir_.Path().c_str(), 0755);
    for (const fs::path& folder : {semaphores_, work_}) {
      fs::create_directory(folder);
      ::chmod(folder.c_str(), 01777);
    }
    std::ofstream(work_ / "image.img") << std::string(1 << 20, 'i');
  }

  // The environment of a program started in a session of its own.
  std::vector<std::string> Session(const std::string& name) const {
    const fs::path runtime = dir_.Path() / ("runtime-" + name);
    fs::create_directories(runtime);
    return {std::string(platform::TestPostsFolderVariable) + "=" + semaphores_.string(),
            "XDG_RUNTIME_DIR=" + runtime.string()};
  }

  // A random read that runs on, counted, stopped so that it costs nothing while it waits.
  std::unique_ptr<BackgroundProcess> Instance(const std::string& session, std::int32_t countAfter) {
    auto instance = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{DISKTEST_CLI, "random", "--target", "image.img", "--request",
                                 "4K", "--seconds", "300"},
        work_, dir_.Path() / (session + ".log"), Session(session));
    EXPECT_TRUE(testing::PollUntil([&] { return ObservedInstanceCount(host_) == countAfter; }));
    instance->Signal(SIGSTOP);
    return instance;
  }

  testing::ProcessResult Cycle(const std::string& session,
                               const std::vector<std::string>& prefix = {}) const {
    std::vector<std::string> command = prefix;
    for (const char* arg : {DISKTEST_CLI, "cycle", "--size", "1M", "--no-restart"}) {
      command.push_back(arg);
    }
    fs::remove(work_ / "Chkfl.txt");
    return RunProcess(command, work_, 120000, Session(session));
  }

  ScratchDir dir_;
  fs::path semaphores_ = dir_.Path() / "semaphores";
  linux_host::LinuxHost host_{platform::MachinePlaces{.postsFolders = {semaphores_.string()}}};
  fs::path work_ = dir_.Path() / "work";
};

// Before, each session's runtime directory held a count of its own: a window from the desktop
// and a CLI from cron did not see each other, and either restarted the machine under the other.
TEST_F(CliInstances, AnInstanceOfAnotherSessionHoldsTheRestartBack) {
  auto desktop = Instance("desktop", 1);
  const auto cron = Cycle("cron");
  EXPECT_EQ(cron.exitCode, 0) << cron.err;
  EXPECT_TRUE(Has(cron.err, otherInstanceNote)) << cron.err;
  desktop->Signal(SIGKILL);
  const auto alone = Cycle("cron");
  EXPECT_TRUE(Has(alone.err, soleInstanceNote)) << alone.err;
}

TEST_F(CliInstances, AnInstanceOfAnotherUserHoldsTheRestartBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
  auto rootInstance = Instance("root", 1);
  const auto nobody =
      Cycle("nobody", {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  EXPECT_EQ(nobody.exitCode, 0) << nobody.err;
  EXPECT_TRUE(Has(nobody.err, otherInstanceNote)) << nobody.err;
}

// Before, a killed instance's count stayed while any other instance ran, so the survivor's
// unattended cycle never restarted again.
TEST_F(CliInstances, AfterAKillOfOneOfTwoTheSurvivorIsTheSoleInstance) {
  auto killed = Instance("first", 1);
  // The survivor: a cycle, stopped while it writes its check file.
  BackgroundProcess survivor({DISKTEST_CLI, "cycle", "--size", "16M", "--block", "4K",
                              "--write-through", "--no-restart"},
                             work_, dir_.Path() / "survivor.log", Session("second"));
  ASSERT_TRUE(testing::PollUntil([&] { return survivor.HasOpen(work_ / "Chkfl.txt"); }));
  survivor.Signal(SIGSTOP);
  EXPECT_EQ(ObservedInstanceCount(host_), 2);
  killed->Signal(SIGKILL);
  EXPECT_EQ(ObservedInstanceCount(host_), 1);
  survivor.Signal(SIGCONT);
  EXPECT_EQ(survivor.WaitForExit(), 0) << survivor.Log();
  EXPECT_TRUE(Has(survivor.Log(), soleInstanceNote)) << survivor.Log();
  EXPECT_EQ(ObservedInstanceCount(host_), 0);
}

}  // namespace
}  // namespace disktest
