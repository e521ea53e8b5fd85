// The result window of the real window: after a verify of a clean, a damaged and a fake check
// file made by the test, it says what happened, and saves the picture and the JSON summary that
// disktest-cli gives for the same file; after the other tests, their speeds; none unattended.
#include "shell/result_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "check_file.h"
#include "process_runner.h"
#include "shell/window_layout.h"
#include "window_harness.h"
#include "workers/block_pattern.h"

namespace disktest {
namespace {

using testing::WaitUntil;
using testing::WindowTest;

constexpr std::size_t blockBytes = 65536;
constexpr std::uint64_t blocks = 64;  // 4 MiB
constexpr std::uint64_t half = blocks / 2;

// The keys whose values are the run's own timing: its speeds, its seconds and its lines of
// them; they differ between any two runs of the same file.
const char* const timingKeys[] = {
    "elapsed_seconds", "speed", "speed_bytes_per_second", "seconds", "second_offsets",
    "intervals", "interval_lines", "slowest_second", "fastest_second", "slowest_stretch",
};

nlohmann::json WithoutTiming(nlohmann::json summary) {
  for (const char* key : timingKeys) summary.erase(key);
  return summary;
}

struct VerifyCase {
  const char* name;
  std::function<std::uint32_t(std::uint64_t)> valueOf;  // what block k holds
  const char* bottomLine;                              // how the bottom line begins
  std::vector<const char*> figures;                    // lines among the figures
};

void PrintTo(const VerifyCase& verify, std::ostream* out) { *out << verify.name; }

const VerifyCase verifyCases[] = {
    {"clean", [](std::uint64_t k) { return static_cast<std::uint32_t>(k); },
     "No damage: all 4,194,304 bytes (4.00 MiB, 4.19 MB) checked came back as written",
     {"verdict: 4,194,304 bytes (64 blocks) checked, 4,194,304 bytes (64 blocks) OK"}},
    {"damaged",
     [](std::uint64_t k) { return static_cast<std::uint32_t>(k == 10 || k == 11 ? 0 : k); },
     "Data lost: 131,072 bytes (128.00 KiB, 131.07 kB): zeroed",
     {"verdict: 4,194,304 bytes (64 blocks) checked, 4,063,232 bytes (62 blocks) OK",
      "    zeroed 131,072 bytes", "  first damaged block at offset 589,824, last at offset 655,360"}},
    {"fake", [](std::uint64_t k) { return static_cast<std::uint32_t>(k <= half ? k + half : k); },
     "The medium is fake: it holds 2,097,152 bytes (2.00 MiB, 2.10 MB) of the ",
     {"verdict: 4,194,304 bytes (64 blocks) checked, 2,097,152 bytes (32 blocks) OK",
      "  capacity: the medium wraps around: it holds 2,097,152 bytes (2.00 MiB, 2.10 MB), and "
      "later blocks overwrote the data from offset 0 of the check file on"}},
};

class ResultWindowTest : public WindowTest {
 protected:
  // Runs the test of button to its end, as a person does: Stop first to unlock the buttons
  // after a test that ended by itself, OK on the end box.
  shell::ResultWindow& RunToResult(QPushButton& button) {
    QTest::mouseClick(&window_->Stop, Qt::LeftButton);
    boxes_.Automatic();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(WaitForWorkers());
    boxes_.Manual();
    // A worker posts its result before it counts itself out.
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(window_->Result(), nullptr);
    EXPECT_TRUE(window_->Result()->isVisible());
    return *window_->Result();
  }
  // The share of a picture's pixels that are not its background's colour.
  static double DrawnShare(const QImage& picture) {
    const QRgb background = picture.pixel(0, 0);
    std::int64_t drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) drawn += picture.pixel(x, y) != background;
    }
    return static_cast<double>(drawn) / (static_cast<double>(picture.width()) * picture.height());
  }
  static QString Text(shell::ResultWindow& result, const char* name) {
    return result.findChild<QLabel*>(name)->text();
  }
  // Every control of the main window with its place and text.
  static std::vector<std::string> Controls(TFm_DT& window) {
    std::vector<std::string> controls;
    for (QWidget* control : window.findChildren<QWidget*>()) {
      // Qt's own parts, such as the list's scroll bar, come and go with the lines.
      if (control->objectName().isEmpty() || control->objectName().startsWith("qt_")) continue;
      const QRect at = control->geometry();
      QString text;
      if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
      if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
      controls.push_back(control->objectName().toStdString() + " " + std::to_string(at.x()) +
                         "," + std::to_string(at.y()) + " " + std::to_string(at.width()) + "x" +
                         std::to_string(at.height()) + " " + text.toStdString() + " " +
                         std::to_string(control->isVisible()));
    }
    return controls;
  }
};

class ResultOfVerifyTest : public ResultWindowTest,
                           public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(ResultOfVerifyTest, SaysWhatTheVerifyFoundAndSavesWhatDisktestCliGives) {
  const VerifyCase& verify = GetParam();
  testing::WriteCheckFileOf(dir_.Path() / CheckFileName, blockBytes, blocks, verify.valueOf);
  TFm_DT& window = CreateWindow();
  ShowActive();
  const QRect mainGeometry = window.geometry();
  const std::vector<std::string> controls = Controls(window);

  shell::ResultWindow& result = RunToResult(window.Seq_Read);
  EXPECT_TRUE(Text(result, "bottomLine").startsWith(verify.bottomLine))
      << Text(result, "bottomLine").toStdString();
  const QString figures = Text(result, "figures");
  for (const char* line : verify.figures) {
    EXPECT_TRUE(figures.split('\n').contains(line)) << line << "\nin:\n" << figures.toStdString();
  }
  EXPECT_FALSE(result.isModal());
  EXPECT_TRUE(result.isWindow());
  EXPECT_EQ(result.parent(), nullptr);
  // Beside the main window where the screen has room, and on the screen.
  const QRect room = window.screen()->availableGeometry();
  EXPECT_TRUE(room.contains(result.frameGeometry()))
      << result.frameGeometry().x() << "," << result.frameGeometry().y() << " "
      << result.frameGeometry().width() << "x" << result.frameGeometry().height() << " in "
      << room.width() << "x" << room.height();
  if (room.right() - window.frameGeometry().right() > result.frameGeometry().width()) {
    EXPECT_GT(result.x(), window.frameGeometry().right());
  }
  // The main window stays as it was: its place, size and every control.
  EXPECT_EQ(window.geometry(), mainGeometry);
  EXPECT_EQ(window.size(), shell::ClientSize);
  EXPECT_EQ(Controls(window), controls);

  const std::filesystem::path png = dir_.Path() / "result.png";
  const std::filesystem::path json = dir_.Path() / "result.json";
  EXPECT_EQ(result.SavePicture(QString::fromStdString(png.string())), std::nullopt);
  EXPECT_EQ(result.SaveSummary(QString::fromStdString(json.string())), std::nullopt);
  const QImage picture(QString::fromStdString(png.string()), "PNG");
  EXPECT_EQ(picture.size(), QSize(1200, 750));
  std::ifstream saved(json);
  std::stringstream text;
  text << saved.rdbuf();
  const auto windowSummary = nlohmann::json::parse(text.str());

  const testing::ProcessResult cli = testing::RunProcess(
      {DISKTEST_CLI, "verify", "--json"}, dir_.Path(), 60000,
      {"XDG_RUNTIME_DIR=" + (dir_.Path() / "runtime").string()});
  ASSERT_EQ(cli.exitCode, windowSummary["exit_status"].get<int>()) << cli.err;
  const auto cliSummary = nlohmann::json::parse(cli.out);
  EXPECT_EQ(WithoutTiming(windowSummary), WithoutTiming(cliSummary));
  for (const char* key : timingKeys) {
    EXPECT_EQ(windowSummary.contains(key), cliSummary.contains(key)) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ResultOfVerifyTest, ::testing::ValuesIn(verifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultWindowTest, EachTestReplacesTheContentOfTheOneResultWindow) {
  testing::WriteCheckFileOf(dir_.Path() / CheckFileName, blockBytes, blocks,
                            [](std::uint64_t k) { return static_cast<std::uint32_t>(k); });
  TFm_DT& window = CreateWindow();
  ShowActive();
  shell::ResultWindow& first = RunToResult(window.Seq_Read);
  EXPECT_TRUE(Text(first, "bottomLine").startsWith("No damage"));
  shell::ResultWindow& second = RunToResult(window.Seq_Write);
  EXPECT_EQ(&first, &second);
  EXPECT_TRUE(Text(second, "bottomLine").startsWith("Average "))
      << Text(second, "bottomLine").toStdString();
  EXPECT_FALSE(Text(second, "bottomLine").contains("damage"));
  int resultWindows = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<shell::ResultWindow*>(top) != nullptr && top->isVisible()) ++resultWindows;
  }
  EXPECT_EQ(resultWindows, 1);
}

TEST_F(ResultWindowTest, EscClosesItTheButtonsTakeTheKeyboardAndThePictureFollowsTheSize) {
  testing::WriteCheckFileOf(dir_.Path() / CheckFileName, blockBytes, blocks,
                            [](std::uint64_t k) { return static_cast<std::uint32_t>(k); });
  TFm_DT& window = CreateWindow();
  ShowActive();
  shell::ResultWindow& result = RunToResult(window.Seq_Read);
  for (const char* name : {"savePicture", "saveSummary", "close"}) {
    auto* button = result.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << name;
  }
  result.resize(100, 100);
  EXPECT_GE(result.width(), shell::ResultWindowMinimumSize.width());
  EXPECT_GE(result.height(), shell::ResultWindowMinimumSize.height());
  // The picture is drawn anew at each size: not one blank colour.
  auto* picture = result.findChild<QWidget*>("picture");
  for (const QSize size : {QSize(700, 600), QSize(1000, 800)}) {
    result.resize(size);
    QCoreApplication::processEvents();
    const QImage drawn = picture->grab().toImage();
    EXPECT_EQ(drawn.size(), picture->size());
    EXPECT_GT(DrawnShare(drawn), 0.01);
  }
  QTest::keyClick(&result, Qt::Key_Escape);
  EXPECT_FALSE(result.isVisible());
  // The next test shows it again.
  RunToResult(window.Seq_Read);
  EXPECT_TRUE(result.isVisible());
  result.findChild<QPushButton*>("close")->setFocus();
  QTest::keyClick(result.findChild<QPushButton*>("close"), Qt::Key_Return);
  EXPECT_FALSE(result.isVisible());
}

TEST_F(ResultWindowTest, UnattendedTheCycleOpensNoneAndTellsItsVerdictOnStderr) {
  ::testing::internal::CaptureStderr();
  TFm_DT& window = CreateWindow({"/1M"});
  boxes_.Automatic();
  ASSERT_TRUE(WaitForWorkers());
  window.Timer1Timer();
  window.Timer1Timer();  // the verify
  ASSERT_TRUE(WaitForWorkers());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(state_.RunState.load(), VerifyDone);
  // Every result a worker could have posted has been delivered by now.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(window.Result(), nullptr);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<shell::ResultWindow*>(top), nullptr);
  }
  EXPECT_NE(err.find("bottom line: no damage: all 1,048,576 bytes (1.00 MiB, 1.05 MB) checked came "
                     "back as written\n"
                     "verdict: 1,048,576 bytes (16 blocks) checked, 1,048,576 bytes (16 blocks) OK\n"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace disktest
