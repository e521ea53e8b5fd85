// Where disktest-cli posts its instance when nothing names a folder: the machine's /dev/shm,
// else /run/lock when /dev/shm is full, else nowhere, and then it does not run. Each case runs
// in a mount namespace of its own with small file systems of its own on both folders, so the
// machine's folders are never touched, and without the test builds' folder variable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_contents.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

using testing::FileContents;
using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

// Mounts the two folders, fills those named in FILL (inodes: an empty post file needs nothing
// else), starts a counted instance that runs on, waits for its post (or its end), then runs a
// cycle beside it. Prints where the first instance posted and how each ended.
constexpr const char* scenario = R"sh(
set -u
for folder in /dev/shm /run/lock; do
  mount -t tmpfs -o mode=1777,nr_inodes=32,size=256k disktest-test "$folder" || exit 90
done
for folder in $FILL; do
  i=0
  while true 2>/dev/null > "$folder/filler-$i"; do i=$((i + 1)); done
done
unset DISKTEST_TEST_SEMAPHORE_FOLDER
env | grep -q '^DISKTEST_TEST_SEMAPHORE_FOLDER=' && exit 91
"$CLI" random --target image.img --request 4K --seconds 120 > first.log 2>&1 &
first=$!
# Its post, or its end; a bound, so that an unforeseen end fails the test instead of hanging it.
n=0
until ls /dev/shm /run/lock | grep -q '^disktest-sem-' || grep -q 'END !\|not run' first.log; do
  n=$((n + 1))
  [ "$n" -lt 3000 ] || break
  sleep 0.01
done
for folder in /dev/shm /run/lock; do
  ls "$folder" | grep -q '^disktest-sem-' && echo "first posted in $folder"
done
ls "$XDG_RUNTIME_DIR" | grep -q '^disktest-sem-' && echo "first posted in the runtime folder"
"$CLI" cycle --size 1M --no-restart > second.log 2>&1
echo "second ended with $?"
kill "$first" 2>/dev/null
wait "$first"
echo "first ended with $?"
)sh";

struct FolderCase {
  const char* name;
  const char* fill;            // the folders filled up before the instances start
  const char* posted;          // where the first instance's post is, "" for nowhere
  const char* secondSees;      // the cycle's restart decision, or its refusal
};

class CliInstanceFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(CliInstanceFolders, EveryInstanceIsPostedWhereEveryOtherReadsOrDoesNotRun) {
  const FolderCase& c = GetParam();
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "image.img", 1 << 20);
  const std::filesystem::path runtime = dir.Path() / "runtime";
  std::filesystem::create_directory(runtime);
  // Root mounts in a namespace of its own; another user maps itself to root in a user namespace.
  std::vector<std::string> command{"/usr/bin/unshare", "--mount", "--propagation", "private"};
  if (::geteuid() != 0) command.insert(command.begin() + 1, {"--user", "--map-root-user"});
  for (const char* arg : {"/bin/sh", "-c", scenario}) command.emplace_back(arg);
  const auto result = RunProcess(command, dir.Path(), 120000,
                                 {std::string("CLI=") + DISKTEST_CLI, std::string("FILL=") + c.fill,
                                  "XDG_RUNTIME_DIR=" + runtime.string()});
  const std::string logs = result.out + "\n" + result.err;
  ASSERT_EQ(result.exitCode, 0) << logs;
  const std::string first = FileContents(dir.Path() / "first.log");
  const std::string second = FileContents(dir.Path() / "second.log");
  if (*c.posted != '\0') {
    EXPECT_TRUE(Has(result.out, std::string("first posted in ") + c.posted + "\n")) << logs;
    EXPECT_TRUE(Has(second, c.secondSees)) << second;
    EXPECT_TRUE(Has(result.out, "second ended with 0\n")) << logs << second;
  } else {
    EXPECT_FALSE(Has(result.out, "first posted")) << logs;
    EXPECT_TRUE(Has(result.out, "first ended with 1\n")) << logs << first;
    EXPECT_TRUE(Has(first, c.secondSees)) << first;
    EXPECT_TRUE(Has(second, c.secondSees)) << second;
    EXPECT_TRUE(Has(result.out, "second ended with 1\n")) << logs << second;
  }
}

constexpr const char* otherCounted = "restart step: another instance is counted; no restart";
constexpr const char* refused =
    "disktest-cli: this instance cannot be counted in /dev/shm, /run/lock (";

INSTANTIATE_TEST_SUITE_P(
    , CliInstanceFolders,
    ::testing::Values(FolderCase{"NothingFull", "", "/dev/shm", otherCounted},
                      FolderCase{"DevShmFull", "/dev/shm", "/run/lock", otherCounted},
                      FolderCase{"BothFull", "/dev/shm /run/lock", "", refused}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
