// disktest-cli report and --report: pictures from run summaries, with no display.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process_runner.h"
#include "file_contents.h"
#include "scratch_dir.h"
#include "svg_shapes.h"

namespace disktest {
namespace {

using testing::Has;
using testing::RunProcess;
using testing::FileBytes;
using testing::ScratchDir;

const std::string fixtures = std::string(DISKTEST_FIXTURES_DIR) + "/report/";
// No display at all, and a Qt platform plugin that would need one: the pictures must not care.
const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"};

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
  EXPECT_EQ(png.err, "");
  EXPECT_EQ(LoadPng(dir.Path() / "run.png").size(), QSize(1200, 750));

  const auto svg = RunProcess({DISKTEST_CLI, "report", fixtures + "write_512m.json",
                               fixtures + "verify_512m_second_half_zeroed.json", "--out", "run.svg",
                               "--picture-size", "800x500"},
                              dir.Path(), 60000, noDisplay);
  EXPECT_EQ(svg.exitCode, 0) << svg.err;
  const testing::SvgContents contents = testing::ReadSvg(FileBytes(dir.Path() / "run.svg"));
  EXPECT_TRUE(contents.wellFormed) << contents.error.toStdString();
  EXPECT_EQ(contents.viewBox, QStringLiteral("0 0 800 500"));
}

struct RefusedCase {
  std::string name;
  std::string contents;  // written to the file unless empty
  std::string says;
};

class CliReportRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CliReportRefuses, WhatIsNotARunSummaryWithExitStatusTwoAndNoPicture) {
  ScratchDir dir;
  const RefusedCase& c = GetParam();
  if (!c.contents.empty()) std::ofstream(dir.Path() / c.name) << c.contents;
  const auto result = RunProcess(
      {DISKTEST_CLI, "report", fixtures + "write_512m.json", c.name, "--out", "run.png"},
      dir.Path(), 60000, noDisplay);
  EXPECT_EQ(result.exitCode, 2);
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
      return "Case" + std::to_string(info.index);
    });

TEST(CliReport, BadPictureOptionsAreBadUsage) {
  ScratchDir dir;
  const std::string run = fixtures + "write_512m.json";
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
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing written, no test run";
}

TEST(CliReport, ReportAtTheEndOfAWriteAndAVerifyAndFromTheirJson) {
  ScratchDir dir;
  const auto write = RunProcess(
      {DISKTEST_CLI, "write", "--size", "1M", "--block", "4K", "--json", "--report", "w.svg"},
      dir.Path(), 120000, noDisplay);
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_FALSE(Has(write.err, "no picture")) << write.err;
  const nlohmann::json summary = nlohmann::json::parse(write.out);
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

}  // namespace
}  // namespace disktest
