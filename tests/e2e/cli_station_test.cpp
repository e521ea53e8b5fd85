// disktest-cli station on loop devices the tests attach one after another, as cards put in: each
// is probed (every byte back afterwards) or written and verified, with a JSON and a picture of
// its own, and the machine's own disks are left alone. Nothing here opens a device that the test
// did not make: the station admits only loop devices over the test's own images.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "background_process.h"
#include "device_guard.h"
#include "file_contents.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "station_process.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FileContents;
using testing::LoopDevice;
using testing::ScratchDir;
using testing::StationProcess;

constexpr std::uintmax_t MiB = 1 << 20;

// The one file in folder whose name starts with the disk's name and ends with extension.
std::vector<fs::path> FilesOf(const fs::path& folder, const std::string& name,
                              const std::string& extension) {
  // Returns every match rather than the first, so callers can assert that a disk left exactly one
  // file of a kind; an empty result means it left none.
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    // The dash after the name keeps one disk from claiming another's files: "loop1-" is not a
    // prefix of "loop10-...".
    if (file.starts_with(name + "-") && file.ends_with(extension)) files.push_back(entry.path());
  }
  return files;
}

nlohmann::json JsonOf(const fs::path& file) {
  std::ifstream in(file);
  // With exceptions off, text that does not parse gives a discarded value instead of throwing
  // here.
  return nlohmann::json::parse(in, nullptr, false);
}

// Every line of a disk the test did not make says only that the station leaves it alone.
void ExpectOnlyLeftAlone(const StationProcess& station, const std::vector<std::string>& own) {
  std::istringstream log(station.Log());
  for (std::string line; std::getline(log, line);) {
    if (!line.starts_with("[")) continue;
    // For "[/dev/sda] left alone" the bracket closes at index 9, so eight characters from index 1
    // give "/dev/sda"; the message then starts at 8 + 3 = 11, past both brackets and the space.
    const std::string path = line.substr(1, line.find(']') - 1);
    // own must hold the path of each device the test attached, or that device's probe and verdict
    // lines would be judged as a stranger's.
    if (std::find(own.begin(), own.end(), path) != own.end()) continue;
    const std::string said = line.substr(path.size() + 3);
    // The first two are prefixes because more text may follow them; "went away" has to be the
    // whole message.
    EXPECT_TRUE(said.starts_with("here before the station started") ||
                said.starts_with("left alone") || said == "went away")
        << line;
  }
}

// A macro because it declares loop in the calling test, and because GTEST_SKIP and ASSERT_NE
// return only from the function they stand in: inside a helper they would leave the test running
// with a null pointer. It expands to several statements, so it needs a braced block around it.
#define PUT_IN_OR_SKIP(station, loop, image)                                \
  const LoopDevice* loop = (station).PutIn(image);                          \
  if (loop == nullptr && (station).LoopMissing()) GTEST_SKIP() << (station).Problem(); \
  ASSERT_NE(loop, nullptr) << (station).Problem()

TEST(CliStation, ProbesThreeCardsPutInOneAfterAnotherAndLeavesTheMachinesDisksAlone) {
  const ScratchDir dir;
  StationProcess station(DISKTEST_CLI, dir.Path(), {"--probe"});
  // The first card may go in only once the station listens; a disk already present at the start is
  // one it leaves alone.
  ASSERT_TRUE(station.Listening()) << station.Log();
  std::vector<std::string> own;
  for (const char* card : {"a.img", "b.img", "c.img"}) {
    testing::MakeImageOfNoise(dir.Path() / card, 32 * MiB, 5);
    // Read before the device is attached, so this is the content from before the station could
    // touch it.
    const std::string before = FileContents(dir.Path() / card);
    PUT_IN_OR_SKIP(station, loop, dir.Path() / card);
    own.push_back(loop->Path());
    const auto lines = station.LinesOf(loop->Path());
    // Fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // 32 MiB is 33,554,432 bytes, hence 33.55 MB in decimal units.
    EXPECT_EQ(lines.back(), "passed: The device holds what it announces: 32.00 MiB, 33.55 MB.")
        << station.Log();
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 32 MiB strings.
    EXPECT_TRUE(FileContents(loop->Path()) == before) << "the probe put every block back";
    const auto json = FilesOf(station.JsonFolder(), loop->Name(), ".json");
    ASSERT_EQ(json.size(), 1u) << station.Log();
    const nlohmann::json summary = JsonOf(json.front());
    EXPECT_EQ(summary["kind"], "real");
    EXPECT_EQ(summary["target"], loop->Path());
    EXPECT_EQ(summary["restored"], true);
    EXPECT_EQ(FilesOf(station.PictureFolder(), loop->Name(), ".svg").size(), 1u);
  }
  EXPECT_EQ(station.EndWith(SIGTERM), 128 + SIGTERM) << station.Log();
  // Checked after the station has exited, when its log is complete.
  ExpectOnlyLeftAlone(station, own);
  // For /dev/loop3 the name looked for is probe-undo-loop3.bin.
  EXPECT_FALSE(fs::exists(dir.Path() / ("probe-undo-" + fs::path(own[0]).filename().string() +
                                        ".bin")));
}

TEST(CliStation, WritesAndVerifiesEachCardAndEndsOnCtrlC) {
  const ScratchDir dir;
  // --check writes over the card and is refused without --destructive, as the usage cases below
  // show.
  StationProcess station(DISKTEST_CLI, dir.Path(), {"--check", "--destructive"});
  ASSERT_TRUE(station.Listening()) << station.Log();
  std::vector<std::string> own;
  for (const char* card : {"a.img", "b.img"}) {
    testing::MakeSparseImage(dir.Path() / card, 16 * MiB);
    PUT_IN_OR_SKIP(station, loop, dir.Path() / card);
    own.push_back(loop->Path());
    EXPECT_TRUE(station.LinesOf(loop->Path()).back().starts_with("passed: ")) << station.Log();
    const auto json = FilesOf(station.JsonFolder(), loop->Name(), ".json");
    ASSERT_EQ(json.size(), 1u) << station.Log();
    const nlohmann::json summary = JsonOf(json.front());
    EXPECT_EQ(summary["command"], "check");
    EXPECT_EQ(summary["settings"]["target"], loop->Path());
    EXPECT_EQ(summary["settings"]["over_device"], true);
    // The whole 16 MiB card was verified, not just a part of it.
    EXPECT_EQ(summary["damage"]["checked_bytes"], 16 * MiB) << summary.dump();
    EXPECT_EQ(summary["exit_status"], 0);
    EXPECT_EQ(FilesOf(station.PictureFolder(), loop->Name(), ".svg").size(), 1u);
  }
  EXPECT_EQ(station.EndWith(SIGINT), 130) << station.Log();
  ExpectOnlyLeftAlone(station, own);
}

// On a terminal (script's), each card done rings the bell after its verdict's line, and its row
// in the live table shows the verdict.
TEST(CliStation, RingsTheBellOnATerminalWhenACardIsDone) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) for a terminal";
  const ScratchDir dir;
  // Symbolic links are resolved because the kernel names a loop device's backing file by its
  // resolved path, and the pattern below is built from this one.
  const fs::path folder = fs::canonical(dir.Path());
  // script hands this string to a shell; the single quotes keep the shell from expanding the *
  // itself.
  const std::string station = std::string("'") + DISKTEST_CLI + "' station --probe --match 'file=" +
                              (folder / "*").string() + "'";
  // -f flushes the output after each write, so the polling below sees lines as they come.
  testing::BackgroundProcess terminal({"/usr/bin/script", "-qfec", station, "/dev/null"}, folder,
                                      folder / "terminal.log");
  ASSERT_TRUE(testing::PollUntil(
      [&] { return terminal.Log().find("station: waiting for disks") != std::string::npos; }))
      << terminal.Log();
  testing::MakeSparseImage(folder / "card.img", 16 * MiB);
  const LoopDevice loop(folder / "card.img");
  if (!loop.Attached() && loop.LoopMissing()) GTEST_SKIP() << loop.Problem();
  ASSERT_TRUE(testing::MadeByTheTest(loop, folder / "card.img")) << loop.Problem();
  const std::string rung = "[" + loop.Path() + "] passed: ";
  ASSERT_TRUE(testing::PollUntil([&] {
    const std::string log = terminal.Log();
    const std::size_t passed = log.find(rung);
    // The search for the bell starts at the verdict, so one rung earlier does not count.
    return passed != std::string::npos && log.find('\a', passed) != std::string::npos;
  })) << terminal.Log();
  // The live table's row of the card, drawn on the terminal, ends with its verdict.
  ASSERT_TRUE(testing::PollUntil([&] {
    std::istringstream log(terminal.Log());
    for (std::string line; std::getline(log, line, '\n');) {
      // Cursor sequences may precede a row on the same line, so the path is sought anywhere in it,
      // and the command and verdict must follow its last mention. The trailing space keeps loop1
      // from matching loop10.
      const std::size_t row = line.rfind(loop.Path() + " ");
      if (row != std::string::npos && line.find("probe", row) != std::string::npos &&
          line.find("OK\033[K", row) != std::string::npos) {
        return true;
      }
    }
    return false;
  })) << terminal.Log();
  // Ended explicitly because loop is declared after terminal and so destroyed first: the device
  // would otherwise be detached with the station still running.
  terminal.Signal(SIGTERM);
  terminal.WaitForExit();
}

// One refused command line: args leaves out the program's path, and says is a fragment expected in
// the error output.
struct Usage {
  std::vector<std::string> args;
  const char* says;
};

class CliStationUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(CliStationUsage, IsRefusedBeforeAnythingIsWatched) {
  std::vector<std::string> args{DISKTEST_CLI};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto result = testing::RunProcess(args, {}, 30000);
  // Status 2 marks a refused command line, apart from the 1 that a failed verdict gives.
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
}

// The cases also cover the opposite direction, a station option given to probe, and a bad --match
// after a good one, which shows that later filters are checked too.
INSTANTIATE_TEST_SUITE_P(
    Refused, CliStationUsage,
    ::testing::Values(
        Usage{{"station"}, "station needs one of --probe and --check"},
        Usage{{"station", "--probe", "--check", "--destructive"}, "one of --probe and --check"},
        Usage{{"station", "--check"}, "add --destructive to go ahead"},
        Usage{{"station", "--probe", "--match", "colour=red"}, "KEY one of name, file"},
        Usage{{"station", "--probe", "--match", "size=9-3"}, "a size is LOW-HIGH"},
        Usage{{"station", "--probe", "--json"}, "give --json-dir and --report-dir"},
        Usage{{"probe", "--target", "x.img", "--match", "name=sd*"}, "belong to station"},
        Usage{{"station", "--probe", "--undo", "u.bin"}, "belong to probe"},
        Usage{{"station", "--probe", "--json-dir", "/nonexistent/runs"}, "is no folder"},
        Usage{{"station", "--probe", "-C", ".", "-C", "/tmp"}, "it takes one -C"},
        // Each --match takes one; a second needs its own.
        Usage{{"station", "--probe", "--match", "name=sd*", "size=1G-"}, "not expected"},
        Usage{{"station", "--probe", "--match", "name=sd*", "--match", "size=x"},
              "a size is LOW-HIGH"}));

}  // namespace
}  // namespace disktest
