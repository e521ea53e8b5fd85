#include "core/run_control.h"

#include <gtest/gtest.h>

#include "cli/cli_settings.h"
#include "fake_host.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "recording_window.h"

namespace disktest {
namespace {

using testing::FakeHost;
using testing::PresetSettings;
using testing::RecordingEvents;
using testing::RecordingWindow;

constexpr Control lockable[] = {Control::KUB_BuffSize, Control::Rand_ReqSize,
                                Control::RANDOM_ACCESS, Control::NO_BUFFERING,
                                Control::WRITE_THROUGH, Control::Seq_Write,
                                Control::Seq_Read,      Control::Rand_Read,
                                Control::Direct_Stream};

TEST(PrepareTest, ReadsTheSettingsClearsTheOutputsAndLocksTheControls) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  state.RunState = Stopped;
  state.TotalBytes = 5;
  state.PreviousTotal = 7;
  auto window = std::make_shared<RecordingWindow>();
  SettingsTexts texts = testing::PresetTexts();
  texts.requestSize = "8M(快速基准)8m";
  texts.valueIncrement = "0";
  texts.open.unbuffered = true;
  texts.open.randomAccess = true;
  window->AppendLine("old");
  auto run = PrepareTest(state, window, events, testing::SettingsOfTexts(texts));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(state.RunState.load(), Running);
  EXPECT_EQ(state.TotalBytes.load(), 0);
  EXPECT_EQ(state.PreviousTotal, 0);
  EXPECT_EQ(run->BlockSize(), 65536);
  EXPECT_EQ(run->ValueIncrement(), 0u);
  EXPECT_EQ(run->RandomRequestSize(), 8388608);
  EXPECT_EQ(run->Open(), (OpenOptions{true, false, true}));
  EXPECT_NE(run->IoBuffer(), nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(run->IoBuffer()) % 4096, 0u);
  EXPECT_TRUE(window->Lines().empty());
  for (Control edit : {Control::Speed, Control::Total_Bytes, Control::Total_Size}) {
    EXPECT_EQ(window->TextHistory(edit), std::vector<std::string>{""});
  }
  for (Control control : lockable) EXPECT_FALSE(window->Enabled(control));
  EXPECT_TRUE(window->Enabled(Control::Stop));
  EXPECT_TRUE(window->Enabled(Control::RW_Value_Add));
  EXPECT_TRUE(window->Enabled(Control::File_cbox));
  EXPECT_TRUE(events->Boxes().empty());
}

TEST(PrepareTest, ASettingsTextIsCutAfter511Characters) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  auto window = std::make_shared<RecordingWindow>();
  // The 511th character is the unit once the text is cut.
  cli::CliOptions options;
  options.block = "2" + std::string(509, ' ') + "kX";
  auto run = PrepareTest(state, window, events, cli::SettingsOf(options));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->BlockSize(), 2048);
}

class BadBlockSize : public ::testing::TestWithParam<const char*> {};

TEST_P(BadBlockSize, StartsNothingSaysWhyAndLeavesTheControlsEnabled) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  state.RunState = WriteDone;
  auto window = std::make_shared<RecordingWindow>();
  EXPECT_EQ(PrepareTest(state, window, events, testing::SettingsWithBlock(GetParam())), nullptr);
  EXPECT_EQ(state.RunState.load(), WriteDone);
  ASSERT_EQ(events->Boxes().size(), 1u);
  EXPECT_EQ(events->Boxes()[0].text, "Block size must be from 1 to 2,147,483,647 bytes.");
  for (Control control : lockable) EXPECT_TRUE(window->Enabled(control));
}

INSTANTIATE_TEST_SUITE_P(Texts, BadBlockSize,
                         ::testing::Values("0", "", "abc", "4G", "2G", "3G", "-1", "-64K",
                                           "99999999999999t", "8t"));

TEST(Stop, WithNoTestRunningSetsStoppedZeroesTheTotalsAndUnlocks) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  auto window = std::make_shared<RecordingWindow>();
  auto run = PrepareTest(state, window, events, PresetSettings());
  state.TotalBytes = 100;
  state.PreviousTotal = 50;
  Stop(state, *window);
  EXPECT_EQ(state.RunState.load(), Stopped);
  EXPECT_EQ(state.TotalBytes.load(), 0);
  EXPECT_EQ(state.PreviousTotal, 0);
  for (Control control : lockable) EXPECT_TRUE(window->Enabled(control));
  EXPECT_NE(PrepareTest(state, window, events, PresetSettings()), nullptr);
  EXPECT_EQ(state.RunState.load(), Running);
}

TEST(RunContext, AnOlderRunIsCutOffFromCountersScreenAndEndCode) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  auto window = std::make_shared<RecordingWindow>();
  auto old = PrepareTest(state, window, events, PresetSettings());
  Stop(state, *window);
  auto current = PrepareTest(state, window, events, PresetSettings());
  old->AddBytes(1000);
  old->ShowTotalSize(4096);
  old->ReportDamage({0, 1, 0, 0, DamageClass::Zeroed});
  old->Finish(WriteDone);
  EXPECT_FALSE(old->KeepRunning());
  EXPECT_EQ(old->BytesMoved(), 1000);
  EXPECT_EQ(state.TotalBytes.load(), 0);
  EXPECT_TRUE(events->Lines().empty());
  EXPECT_TRUE(events->Sizes().empty());
  EXPECT_TRUE(events->Ends().empty());
  EXPECT_EQ(state.RunState.load(), Running);
  EXPECT_TRUE(current->KeepRunning());
}

struct ProgressCase {
  std::vector<std::uint32_t> ticks;  // readings the clock gives, in order
  std::int64_t bytes;
  const char* totalBytes;  // empty: no report
  const char* speed;
};

class ReportProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ReportProgress, ReportsOnlyAfterMoreThanASecondInWholeSeconds) {
  const ProgressCase& c = GetParam();
  auto events = std::make_shared<RecordingEvents>();
  auto host = std::make_shared<FakeHost>();
  std::size_t next = 0;
  host->tick = [&] { return c.ticks[std::min(next++, c.ticks.size() - 1)]; };
  RunRecord state;
  auto window = std::make_shared<RecordingWindow>();
  RunSettings settings = PresetSettings();
  settings.Host = host;
  auto run = PrepareTest(state, window, events, std::move(settings));
  run->StartClock();
  run->AddBytes(c.bytes);
  run->ReportProgress();
  EXPECT_EQ(events->Text(Control::Total_Bytes), c.totalBytes);
  EXPECT_EQ(events->Text(Control::Speed), c.speed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportProgress,
    ::testing::Values(ProgressCase{{0, 1000}, 5, "", ""},
                      ProgressCase{{0, 1001, 1001}, 5000, "5,000", "5,000"},
                      ProgressCase{{0, 2500, 2500}, 10000000, "10,000,000", "5,000,000"},
                      // Across the 32-bit wrap of the tick.
                      ProgressCase{{0xFFFFFC00u, 2000, 2000}, 3000, "3,000", "1,000"},
                      // Whole seconds of 0 after a full wrap: divided by 1.
                      ProgressCase{{5, 1010, 505}, 777, "777", "777"}));

}  // namespace
}  // namespace disktest
