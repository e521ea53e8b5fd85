// The test build of disktest as an operator starts it for the unattended cycle: the quoted
// program path and a size, in an empty folder, offscreen. Seen from outside: the check file,
// the process's open files and storage reads, and the restart stand-in's record.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/instance_count.h"
#include "file_contents.h"
#include "platform/named_semaphore.h"
#include "platform/services.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::FileContents;
using testing::ScratchDir;
namespace fs = std::filesystem;

// The program running as a process of its own; killed at the end of the test, as nothing but
// the operator closes its window.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& args, const fs::path& directory,
                 const std::vector<std::string>& environment, const fs::path& log) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    for (char** variable = environ; *variable != nullptr; ++variable) entries.push_back(*variable);
    std::vector<char*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(output, STDOUT_FILENO);
      ::dup2(output, STDERR_FILENO);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      // Earlier entries win: the test's own come first.
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~RunningProgram() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  // One line of /proc/PID/io, such as read_bytes: what the process read from storage.
  std::uint64_t IoCounter(const std::string& name) const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
      if (key == name + ":") return value;
    }
    return 0;
  }

  // Whether the process has file open now.
  bool HasOpen(const fs::path& file) const {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
      if (fs::read_symlink(fd.path(), error) == file) return true;
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

constexpr std::uint64_t CycleSize = 64u << 20;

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

class WindowCycle : public ::testing::Test {
 protected:
  WindowCycle() {
    fs::create_directory(runtime_);
    fs::create_directory(work_);
  }

  std::unique_ptr<RunningProgram> Start() {
    return std::make_unique<RunningProgram>(
        std::vector<std::string>{DISKTEST_WINDOW_PROGRAM, "/64M"}, work_,
        std::vector<std::string>{"QT_QPA_PLATFORM=offscreen", std::string(win::TestSemaphoreFolderVariable) + "=" + runtime_.string(),
                                 "DISKTEST_RESTART_RECORD=" + record_.string()},
        log_);
  }

  // Waits until the write has filled the check file and closed it; it then waits on its box.
  void WaitForTheWrite(const RunningProgram& program) {
    ASSERT_TRUE(WaitFor(
        [&] {
          std::error_code error;
          return fs::file_size(CheckFile(), error) == CycleSize && !program.HasOpen(CheckFile());
        },
        std::chrono::seconds(60)))
        << FileContents(log_);
  }

  fs::path CheckFile() const { return work_ / "Chkfl.txt"; }

  ScratchDir dir_;
  fs::path runtime_ = dir_.Path() / "runtime";
  fs::path work_ = dir_.Path() / "work";
  fs::path record_ = dir_.Path() / "restarts";
  fs::path log_ = dir_.Path() / "program.log";
};

TEST_F(WindowCycle, TheSoleInstanceWritesVerifiesUnbufferedAfterTheTimerAndAsksForTheRestart) {
  if (const std::string problem = NoStorageReadsIn(work_); !problem.empty()) {
    GTEST_SKIP() << problem << ": the unbuffered verify cannot be seen fetching the file";
  }
  if (!win::ActiveServices().HoldsShutdownCapability()) {
    GTEST_SKIP() << "without CAP_SYS_BOOT (not root) the restart step shows a box and waits for "
                    "OK before it asks for the restart";
  }
  const auto program = Start();
  WaitForTheWrite(*program);
  // The write went through the cache; an unbuffered verify has to fetch the file from storage.
  const std::uint64_t fetchedBefore = program->IoCounter("read_bytes");
  EXPECT_FALSE(fs::exists(record_));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(record_); }, std::chrono::seconds(60)))
      << FileContents(log_);
  EXPECT_GE(program->IoCounter("read_bytes") - fetchedBefore, CycleSize);
  EXPECT_EQ(FileContents(record_), "ExitWindowsEx flags 0x2 reason 0x0\n");
  EXPECT_EQ(fs::file_size(CheckFile()), CycleSize);
  EXPECT_TRUE(program->Running()) << "the end box waits for OK";
}

TEST_F(WindowCycle, AnotherCountedInstanceHoldsTheRestartBack) {
  win::SetSemaphoreFolder(runtime_.string());
  const CountedInstance other;
  ASSERT_TRUE(other.Count().accepted);
  const auto program = Start();
  WaitForTheWrite(*program);
  const std::uint64_t readBefore = program->IoCounter("rchar");
  // The verify has read the whole file and closed it; the restart step comes next.
  ASSERT_TRUE(WaitFor(
      [&] {
        return program->IoCounter("rchar") - readBefore >= CycleSize &&
               !program->HasOpen(CheckFile());
      },
      std::chrono::seconds(60)))
      << FileContents(log_);
  ASSERT_TRUE(WaitFor(
      [&] { return FileContents(log_).find("restart step decided: ") != std::string::npos; },
      std::chrono::seconds(60)))
      << FileContents(log_);
  EXPECT_NE(FileContents(log_).find("restart step decided: another instance counted\n"),
            std::string::npos)
      << FileContents(log_);
  EXPECT_FALSE(fs::exists(record_)) << FileContents(record_);
  EXPECT_TRUE(program->Running());
  win::SetSemaphoreFolder("");
}

}  // namespace
}  // namespace disktest
