// disktest-cli report and --report: pictures from run summaries, with no display.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <tuple>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process_runner.h"
#include "file_contents.h"
#include "scratch_dir.h"
#include "shared_folder.h"
#include "small_tmpfs.h"
#include "svg_shapes.h"
#include "target_files.h"

namespace disktest {
namespace {

using testing::Has;
using testing::RunProcess;
using testing::FileBytes;
using testing::ScratchDir;

// Each test runs the real disktest-cli as a child process in a scratch folder of its own and
// judges it from outside, by exit status, stderr and the files left behind. Exit status 2 answers
// bad arguments and inputs that are not run summaries; 1 answers a picture that cannot be written,
// and a verify that found damage. Relative names resolve in the scratch folder, the child's
// working directory, while stored summaries are read from the fixtures folder. PictureCommand puts
// both ways of asking for a picture through the same failure checks.
const std::string fixtures = std::string(DISKTEST_FIXTURES_DIR) + "/report/";
// No display at all, and a Qt platform plugin that would need one: the pictures must not care.
const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"};

// A failed load is recorded without ending the test. The null image then returned has size 0x0, so
// a caller's size check fails too.
QImage LoadPng(const std::filesystem::path& file) {
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(file.string()), "PNG")) << file;
  return image;
}

TEST(CliReport, DrawsAWriteAndItsVerifyIntoAPngOrSvgWithoutADisplay) {
  ScratchDir dir;
  const auto png = RunProcess({DISKTEST_CLI, "report", fixtures + "write_512m.json",
                               fixtures + "verify_512m_second_half_zeroed.json", "--out", "run.png"},
                              dir.Path(), 60000, noDisplay);
  EXPECT_EQ(png.exitCode, 0) << png.err;
  // A warning about the missing display would fail here even though the picture was drawn and the
  // exit status was 0.
  EXPECT_EQ(png.err, "");
  // 1200x750 is the size drawn when --picture-size is not given.
  EXPECT_EQ(LoadPng(dir.Path() / "run.png").size(), QSize(1200, 750));

  const auto svg = RunProcess({DISKTEST_CLI, "report", fixtures + "write_512m.json",
                               fixtures + "verify_512m_second_half_zeroed.json", "--out", "run.svg",
                               "--picture-size", "800x500"},
                              dir.Path(), 60000, noDisplay);
  EXPECT_EQ(svg.exitCode, 0) << svg.err;
  const testing::SvgContents contents = testing::ReadSvg(FileBytes(dir.Path() / "run.svg"));
  EXPECT_TRUE(contents.wellFormed) << contents.error.toStdString();
  // The requested size becomes the view box: 800x500 gives "0 0 800 500".
  EXPECT_EQ(contents.viewBox, QStringLiteral("0 0 800 500"));
}

// One bad input and its refusal. The name is both the file made in the scratch folder and the
// argument passed, and says leaves out the "disktest-cli: " prefix and the newline, which the test
// adds.
struct RefusedCase {
  std::string name;
  std::string contents;  // written to the file unless empty
  std::string says;
};

class CliReportRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CliReportRefuses, WhatIsNotARunSummaryWithExitStatusTwoAndNoPicture) {
  ScratchDir dir;
  const RefusedCase& c = GetParam();
  // An empty contents creates no file at all, which is how the absent.json row works; a row for an
  // existing empty file would need another mark. The temporary stream closes at the end of the
  // statement, so the child reads a complete file.
  if (!c.contents.empty()) std::ofstream(dir.Path() / c.name) << c.contents;
  // A good summary comes first, so the refusal has to come from the second input, and one bad
  // input must stop the whole picture.
  const auto result = RunProcess(
      {DISKTEST_CLI, "report", fixtures + "write_512m.json", c.name, "--out", "run.png"},
      dir.Path(), 60000, noDisplay);
  EXPECT_EQ(result.exitCode, 2);
  // Equality, not a search: stderr holds this one line and nothing more.
  EXPECT_EQ(result.err, "disktest-cli: " + c.says + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "run.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliReportRefuses,
    ::testing::Values(
        RefusedCase{"drives.json", R"({"command": "drives", "exit_status": 0})",
                    "drives.json is not a run summary of disktest-cli: its \"command\" \"drives\" "
                    "is not a test"},
        RefusedCase{"list.json", "[1, 2, 3]",
                    "list.json is not a run summary of disktest-cli: it is not a JSON object"},
        RefusedCase{"notes.txt", "write 512M, then verify",
                    "notes.txt is not a run summary of disktest-cli: not JSON"},
        RefusedCase{"other.json", R"({"name": "not a run", "seconds": [1, 2, 3]})",
                    "other.json is not a run summary of disktest-cli: it has no \"command\""},
        RefusedCase{"absent.json", "", "cannot read absent.json"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
      // Test names may not contain dots, so the index is used rather than the file name.
      return "Case" + std::to_string(info.index);
    });

TEST(CliReport, BadPictureOptionsAreBadUsage) {
  ScratchDir dir;
  const std::string run = fixtures + "write_512m.json";
  // In order: an unsupported extension, no --out, no summary, a size that is no size, a
  // well-formed size that is too small, and an unsupported extension given to a test's --report.
  const std::vector<std::vector<std::string>> cases = {
      {DISKTEST_CLI, "report", run, "--out", "run.jpg"},
      {DISKTEST_CLI, "report", run},
      {DISKTEST_CLI, "report", "--out", "run.png"},
      {DISKTEST_CLI, "report", run, "--out", "run.png", "--picture-size", "big"},
      {DISKTEST_CLI, "report", run, "--out", "run.png", "--picture-size", "10x10"},
      {DISKTEST_CLI, "write", "--size", "64K", "--report", "run.gif"},
  };
  for (const auto& args : cases) {
    const auto result = RunProcess(args, dir.Path());
    EXPECT_EQ(result.exitCode, 2) << args.back() << ": " << result.err;
    EXPECT_FALSE(result.err.empty());
  }
  // This matters most for the write row: a write started before its picture's name was checked
  // would leave its check file here.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing written, no test run";
}

TEST(CliReport, ReportAtTheEndOfAWriteAndAVerifyAndFromTheirJson) {
  ScratchDir dir;
  const auto write = RunProcess(
      {DISKTEST_CLI, "write", "--size", "1M", "--block", "4K", "--json", "--report", "w.svg"},
      dir.Path(), 120000, noDisplay);
  // Fatal, because the verify below reads the check file this write leaves in the folder.
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_FALSE(Has(write.err, "no picture")) << write.err;
  // With --json stdout must be one JSON document and nothing else; parse throws on stray text.
  const nlohmann::json summary = nlohmann::json::parse(write.out);
  // The settings keep sizes as they were typed, "4K" and not 4096.
  EXPECT_EQ(summary.at("settings").at("block"), "4K");
  EXPECT_EQ(summary.at("settings").at("size"), "1M");
  EXPECT_TRUE(testing::ReadSvg(FileBytes(dir.Path() / "w.svg")).wellFormed);

  const auto verify = RunProcess({DISKTEST_CLI, "verify", "--block", "4K", "--report", "v.png"},
                                 dir.Path(), 120000, noDisplay);
  ASSERT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_EQ(LoadPng(dir.Path() / "v.png").size(), QSize(1200, 750));

  std::ofstream(dir.Path() / "w.json") << write.out;
  const auto report =
      RunProcess({DISKTEST_CLI, "report", "w.json", "--out", "again.png"}, dir.Path(), 60000, noDisplay);
  EXPECT_EQ(report.exitCode, 0) << report.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "again.png"));
}

// The picture at a run's end is drawn from the run in memory, the picture of its saved summary
// from the file: the same run, the same picture, damage and verdict included.
TEST(CliReport, ThePictureAtTheEndIsThePictureOfTheSavedSummary) {
  ScratchDir dir;
  // A check file that lost everything: every block comes back zeroed.
  testing::MakeSparseImage(dir.Path() / "Chkfl.txt", 1 << 20);
  // One run gives both the JSON and the picture. A second verify would have timings of its own and
  // could not be compared.
  const auto verify =
      RunProcess({DISKTEST_CLI, "verify", "--block", "4K", "--json", "--report", "v.svg"},
                 dir.Path(), 120000, noDisplay);
  // Status 1 is the expected result here: the verify worked and found damage.
  ASSERT_EQ(verify.exitCode, 1) << verify.err;
  std::ofstream(dir.Path() / "v.json") << verify.out;
  const auto report = RunProcess({DISKTEST_CLI, "report", "v.json", "--out", "again.svg"},
                                 dir.Path(), 60000, noDisplay);
  ASSERT_EQ(report.exitCode, 0) << report.err;
  const QByteArray atTheEnd = FileBytes(dir.Path() / "v.svg");
  // Without this, two pictures that both left the damage out would still compare equal below.
  EXPECT_TRUE(Has(atTheEnd.toStdString(), "zeroed")) << "the map's legend names the class";
  // Compared byte for byte, so whatever the picture shows must survive the trip through the JSON
  // unchanged. Drawing something the summary does not hold, or holds rounded, breaks this.
  EXPECT_EQ(atTheEnd, FileBytes(dir.Path() / "again.svg"));
}

// The two ways to ask for a picture: at the end of a test, and from a summary.
std::vector<std::string> PictureCommand(bool fromSummary, const std::string& picture) {
  if (fromSummary) return {DISKTEST_CLI, "report", fixtures + "write_512m.json", "--out", picture};
  // A short real run, 64K in 4K blocks or 16 blocks, whose check file goes to the working
  // directory and not beside the picture.
  return {DISKTEST_CLI, "write", "--size", "64K", "--block", "4K", "--report", picture};
}

struct UnwritablePicture {
  const char* what;
  // Readies the scratch folder and gives the picture's path in it; "secret" beside it stands
  // in for a file such as /etc/shadow.
  std::function<std::string(const std::filesystem::path& dir)> prepare;
  // Looked for right after "cannot write <picture>: ".
  std::string says;  // on stderr
};

class CliUnwritablePicture
    : public ::testing::TestWithParam<std::tuple<UnwritablePicture, bool>> {};

// Before, a link planted at the picture's name had its target overwritten with the picture,
// and a --report that could not be written left exit status 0 and "Unknown error".
TEST_P(CliUnwritablePicture, FailsWithStatusOneAndTheReasonAndWritesNothingElse) {
  const auto& [c, fromSummary] = GetParam();
  ScratchDir dir;
  // Written before prepare runs, because a row may plant a link to it.
  std::ofstream(dir.Path() / "secret") << "root:secret";
  const std::string picture = c.prepare(dir.Path());
  const auto result = RunProcess(PictureCommand(fromSummary, picture), dir.Path(), 120000,
                                 noDisplay);
  EXPECT_EQ(result.exitCode, 1) << c.what << "\n" << result.err;
  // A search rather than equality, since with --report the test run itself also writes to stderr.
  EXPECT_TRUE(Has(result.err, "cannot write " + picture + ": " + c.says)) << result.err;
  EXPECT_FALSE(Has(result.err, "Unknown error")) << result.err;
  // If the picture had been written through the planted link, these contents would be gone.
  EXPECT_EQ(testing::FileContents(dir.Path() / "secret"), "root:secret");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliUnwritablePicture,
    ::testing::Combine(
        ::testing::Values(
            UnwritablePicture{"a link planted in a shared folder",
                              [](const std::filesystem::path& dir) {
                                testing::MakeSharedFolder(dir / "tmp");
                                // A fatal assertion cannot be used here: it returns void, and this
                                // lambda returns the path.
                                EXPECT_TRUE(
                                    testing::PlantLink(dir / "secret", dir / "tmp/run.png"));
                                return (dir / "tmp/run.png").string();
                              },
                              "something other than a regular file"},
            UnwritablePicture{"a missing folder",
                              [](const std::filesystem::path& dir) {
                                // The folder is never created, so the system's own reason must
                                // reach the user.
                                return (dir / "missing/run.svg").string();
                              },
                              "No such file or directory"}),
        ::testing::Bool()),
    [](const auto& info) {
      // The last generator of Combine varies fastest: Case0 is the link with --report, Case1 the
      // link with the report command, Case2 and Case3 the missing folder in the same order.
      return "Case" + std::to_string(info.index);
    });

// Before, the picture's failed write on a full file system still ended with exit status 0.
TEST(CliReport, APictureOnAFullFileSystemFailsWithTheSystemsReason) {
  ScratchDir dir;
  // Declared after dir so that it is destroyed first, before the folder it lies in.
  const testing::SmallTmpfs full(dir.Path() / "full", 64 * 1024);
  if (!full.Mounted()) GTEST_SKIP() << full.Problem();
  testing::FillUp(dir.Path() / "full" / "filler");
  // The write's check file goes to the scratch folder, outside the full file system, so only the
  // picture runs out of space.
  for (const bool fromSummary : {false, true}) {
    const std::string picture = (dir.Path() / "full/run.png").string();
    const auto result =
        RunProcess(PictureCommand(fromSummary, picture), dir.Path(), 120000, noDisplay);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Has(result.err, "No space left on device")) << result.err;
    // No cut-off picture may stay behind. It also means that the second pass starts without a file
    // from the first.
    EXPECT_FALSE(std::filesystem::exists(picture));
  }
}

// A text of part written times over, into file.
void WriteRepeated(const std::filesystem::path& file, const std::string& head,
                   const std::string& part, std::size_t times, const std::string& end) {
  std::ofstream out(file, std::ios::binary);
  out << head;
  // Written piece by piece, so the test never holds the whole text of 60 MB or more in memory.
  for (std::size_t i = 0; i < times; ++i) out << part;
  out << end;
}

// The report run with its data (heap and mappings) limited to 1 GiB: before, a 60 MB hostile
// file took gigabytes and the program was killed or aborted instead of refusing it.
TEST(CliReport, AHostileSummaryIsRefusedWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory cannot be mapped under a data limit; the "
                  "plain build checks the bound";
#endif
  ScratchDir dir;
  // A believable start with the command and exit status in place, left open after the comma, so
  // each file is refused for what follows and not for a missing key.
  const std::string run = R"({"command": "write", "exit_status": 0, )";
  // 62,914,560 opening brackets that are never closed: a parser that recursed or kept a node for
  // each would run out before reaching the end.
  WriteRepeated(dir.Path() / "deep.json", run + R"("x": )", "[", 60u << 20, "");
  // "1," is two bytes, so this is again about 60 MiB but with 31,457,281 values: small enough to
  // be read, refused for their count.
  WriteRepeated(dir.Path() / "seconds.json", run + R"("seconds": [)", "1,", 30u << 20, "1]}");
  // The same text at about 80 MiB is refused for its size, so the size limit lies between this
  // file and the one above.
  WriteRepeated(dir.Path() / "huge.json", run + R"("seconds": [)", "1,", 40u << 20, "1]}");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"deep.json", "deep.json is not a run summary of disktest-cli: it nests deeper than a "
                    "run summary does"},
      {"seconds.json", "seconds.json is not a run summary of disktest-cli: it holds more values "
                       "than a run summary does"},
      {"huge.json", "huge.json is too large to be a run summary"},
  };
  for (const auto& [name, says] : cases) {
    // prlimit sets the limit, 1 GiB in bytes, and then becomes the program, so the exit status and
    // stderr are those of disktest-cli.
    const auto result =
        RunProcess({"/usr/bin/prlimit", "--data=1073741824", "--", DISKTEST_CLI, "report", name,
                    "--out", "run.svg"},
                   dir.Path(), 120000, noDisplay);
    EXPECT_EQ(result.exitCode, 2) << name << ": " << result.err;
    // The exact text also rules out a run that only failed because memory ran out.
    EXPECT_EQ(result.err, "disktest-cli: " + says + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "run.svg"));
}

// Before, every second was a point and every extent a shape: a long run's SVG grew to hundreds
// of megabytes.
TEST(CliReport, TheSvgOfAMillionSecondsAndTwentyThousandExtentsStaysSmall) {
  ScratchDir dir;
  std::ofstream out(dir.Path() / "long.json", std::ios::binary);
  out << R"({"command": "verify", "exit_status": 1, "seconds": [)";
  constexpr std::size_t seconds = 1u << 20;
  // The values cycle through 1048576 to 1048582, so neighbouring seconds differ and cannot be
  // merged merely for being equal.
  for (std::size_t i = 0; i < seconds; ++i) out << (i == 0 ? "" : ",") << 1048576 + i % 7;
  out << R"(], "second_offsets": [)";
  // Offsets are where each second ended: the first is 1048576, the last 2^20 * 2^20 =
  // 1099511627776, the checked_bytes below.
  for (std::size_t i = 0; i < seconds; ++i) out << (i == 0 ? "" : ",") << (i + 1) * 1048576;
  out << R"(], "damage": {"checked_bytes": 1099511627776, "ok_bytes": 0, )"
      << R"("lost_bytes": 1099511627776, "extents": [)";
  for (std::size_t i = 0; i < 20000; ++i) {
    // Extents start at 0, 2097152, 4194304 and so on, each 1 MiB long with a 1 MiB gap after it,
    // so no two touch and could be joined.
    out << (i == 0 ? "" : ",") << R"({"offset": )" << i * 2 * 1048576
        << R"(, "bytes": 1048576, "class": "zeroed"})";
  }
  out << "]}}";
  // The stream lives until the test ends; without this close the last buffered part might not be
  // in the file when the child reads it.
  out.close();
  const auto result = RunProcess({DISKTEST_CLI, "report", "long.json", "--out", "long.svg"},
                                 dir.Path(), 120000, noDisplay);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // 4 MiB over 1,048,576 seconds is 4 bytes a second, too little to write a point for each one.
  EXPECT_LT(std::filesystem::file_size(dir.Path() / "long.svg"), 4u << 20);
  // Small must not mean cut short: the SVG still has to parse to its end.
  EXPECT_TRUE(testing::ReadSvg(FileBytes(dir.Path() / "long.svg")).wellFormed);
}

// Many targets' summaries in one picture and one table, each called by the label given for it.
TEST(CliReport, LabelsEveryRunInThePictureAndTheTable) {
  ScratchDir dir;
  const std::string write = fixtures + "write_512m.json";
  const std::string verify = fixtures + "verify_512m_second_half_zeroed.json";
  const auto result =
      // A label takes one word: the run after it is a run, not a second label.
      RunProcess({DISKTEST_CLI, "report", write, "--label", "rack1:/srv/card", verify, "--out",
                  "fleet.svg", "--table", "fleet.txt", "--label", "rack2:/dev/sdb"},
                 dir.Path(), 60000, noDisplay);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string svg = testing::FileContents(dir.Path() / "fleet.svg");
  const std::string table = testing::FileContents(dir.Path() / "fleet.txt");
  for (const std::string label : {"rack1:/srv/card write", "rack2:/dev/sdb verify"}) {
    EXPECT_TRUE(Has(svg, label)) << label;
  }
  EXPECT_TRUE(Has(table, "\nrack1:/srv/card  write ")) << table;
  EXPECT_TRUE(Has(table, "\nrack2:/dev/sdb   verify  1     fake: holds 256.00 MiB")) << table;

  const auto tableOnly = RunProcess({DISKTEST_CLI, "report", write, "--table", "only.txt"},
                                    dir.Path(), 60000, noDisplay);
  ASSERT_EQ(tableOnly.exitCode, 0) << tableOnly.err;
  EXPECT_TRUE(Has(testing::FileContents(dir.Path() / "only.txt"), "\n" + write + "  write "))
      << "a run without a label is called by its file";

  const auto mismatch =
      RunProcess({DISKTEST_CLI, "report", write, verify, "--table", "t.txt", "--label", "one"},
                 dir.Path(), 60000, noDisplay);
  EXPECT_EQ(mismatch.exitCode, 2);
  EXPECT_EQ(mismatch.err,
            "disktest-cli: report takes a --label for every run or none: 1 for 2 runs\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "t.txt"));
}

// The pictures are drawn by a module loaded for a picture only: the program itself links no
// Qt, so a run without one starts without loading it (it took three quarters of the start).
TEST(CliReport, TheProgramLinksNoQtAndDrawsThroughItsModuleOnlyWhereItIs) {
  const auto linked = testing::RunProcess({"/usr/bin/ldd", DISKTEST_CLI});
  ASSERT_EQ(linked.exitCode, 0) << linked.err;
  EXPECT_EQ(linked.out.find("libQt"), std::string::npos) << linked.out;
  const testing::ScratchDir dir;
  const auto write = testing::RunProcess({DISKTEST_CLI, "write", "--size", "1M", "--no-restart",
                                          "--report", "write.png"},
                                         dir.Path());
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_FALSE(QImage(QString::fromStdString((dir.Path() / "write.png").string())).isNull());
  // A copy of the program in a folder with no module beside it: the run stands, the picture
  // is said not to be drawn, exit status 1.
  const auto program = dir.Path() / "bin" / "disktest-cli";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(DISKTEST_CLI, program);
  const auto alone = testing::RunProcess({program.string(), "write", "--size", "1M",
                                          "--no-restart", "--report", "alone.png"},
                                         dir.Path());
  EXPECT_EQ(alone.exitCode, 1) << alone.err;
  EXPECT_NE(alone.err.find("disktest-cli: no picture: the picture module cannot be loaded: "),
            std::string::npos)
      << alone.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "alone.png"));
}

}  // namespace
}  // namespace disktest
