/*
 * Exercises the life of a run from the settings to its end: PrepareTest turns settings into a run
 * and resets the shared RunRecord, Stop puts that record back to rest, and the run reports bytes,
 * sizes, damage and its end through the events. The record outlives single runs, so the tests also
 * check that a run which has been replaced can no longer change it. A fake clock drives the
 * progress reports, so no test waits for real time.
 */
#include "core/run_control.h"

#include <gtest/gtest.h>

#include "cli/cli_settings.h"
#include "fake_host.h"
#include "preset_settings.h"
#include "recording_events.h"

namespace disktest {
namespace {

using testing::FakeHost;
using testing::PresetSettings;
using testing::RecordingEvents;

// The window's clearing and locking at the start, and its unlocking at Stop, are its own:
// tests/window (QtRunEventsTest, WindowEventsTest).
TEST(PrepareTest, ReadsTheSettingsAndTellsTheStartOnce) {
  // The record starts with values left from an earlier run, so the zeroes and Running below must
  // come from PrepareTest itself.
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  state.RunState = Stopped;
  state.TotalBytes = 5;
  state.PreviousTotal = 7;
  SettingsTexts texts = testing::PresetTexts();
  // The label inside the text does not disturb the size: 8 with the unit M gives 8 x 1,048,576 =
  // 8,388,608.
  texts.requestSize = "8M(快速基准)8m";
  texts.valueIncrement = "0";
  texts.open.unbuffered = true;
  texts.open.randomAccess = true;
  auto run = PrepareTest(state, events, testing::SettingsOfTexts(texts));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(state.RunState.load(), Running);
  EXPECT_EQ(state.TotalBytes.load(), 0);
  EXPECT_EQ(state.PreviousTotal, 0);
  EXPECT_EQ(run->BlockSize(), 65536);
  EXPECT_EQ(run->ValueIncrement(), 0u);
  EXPECT_EQ(run->RandomRequestSize(), 8388608);
  EXPECT_EQ(run->Open(), (OpenOptions{true, false, true}));
  EXPECT_NE(run->IoBuffer(), nullptr);
  // The buffer must start on a 4096-byte boundary, since unbuffered transfers need aligned memory.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(run->IoBuffer()) % 4096, 0u);
  EXPECT_EQ(events->Starts(), 1);
  EXPECT_TRUE(events->Boxes().empty());
}

TEST(PrepareTest, ASettingsTextIsCutAfter511Characters) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  // The 511th character is the unit once the text is cut.
  cli::CliOptions options;
  // One digit, 509 spaces and the k make 511 characters, so the X is the 512th and is cut off.
  // What is left reads as 2 x 1024 = 2048.
  options.block = "2" + std::string(509, ' ') + "kX";
  auto run = PrepareTest(state, events, cli::SettingsOf(options));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->BlockSize(), 2048);
}

class BadBlockSize : public ::testing::TestWithParam<const char*> {};

// A refused block size must leave the record as it was, so the state is set to WriteDone first and
// has to survive. The refusal is told by a null run and exactly one box.
TEST_P(BadBlockSize, StartsNothingSaysWhyAndTellsNoStart) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  state.RunState = WriteDone;
  EXPECT_EQ(PrepareTest(state, events, testing::SettingsWithBlock(GetParam())), nullptr);
  EXPECT_EQ(state.RunState.load(), WriteDone);
  ASSERT_EQ(events->Boxes().size(), 1u);
  EXPECT_EQ(events->Boxes()[0].text, "Block size must be from 1 to 2,147,483,647 bytes.");
  EXPECT_EQ(events->Starts(), 0) << "so the window locks nothing";
}

// The sizes are chosen around 32-bit limits: 2G is 2,147,483,648, one above the largest allowed;
// 3G would be negative in a signed 32-bit number; 4G and 8t have low 32 bits of 0. The longest
// text exceeds even 64 bits once its unit is applied. Texts without a number are refused like 0.
INSTANTIATE_TEST_SUITE_P(Texts, BadBlockSize,
                         ::testing::Values("0", "", "abc", "4G", "2G", "3G", "-1", "-64K",
                                           "99999999999999t", "8t"));

// No worker is started here, so Stop alone has to bring the record to rest. Preparing again
// afterwards must work, as a stopped record is ready for the next run.
TEST(Stop, WithNoTestRunningSetsStoppedAndZeroesTheTotals) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  auto run = PrepareTest(state, events, PresetSettings());
  state.TotalBytes = 100;
  state.PreviousTotal = 50;
  Stop(state);
  EXPECT_EQ(state.RunState.load(), Stopped);
  EXPECT_EQ(state.TotalBytes.load(), 0);
  EXPECT_EQ(state.PreviousTotal, 0);
  EXPECT_NE(PrepareTest(state, events, PresetSettings()), nullptr);
  EXPECT_EQ(state.RunState.load(), Running);
}

// Both runs share one record and one event sink. The replaced run still counts its own 1000 bytes,
// but its total, lines, sizes and end must not reach what the current run uses; otherwise its late
// Finish would turn Running into WriteDone.
TEST(RunContext, AnOlderRunIsCutOffFromCountersScreenAndEndCode) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  auto old = PrepareTest(state, events, PresetSettings());
  Stop(state);
  auto current = PrepareTest(state, events, PresetSettings());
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
  // The first reading starts the clock, the second decides whether a report is due, and the third
  // gives the elapsed time for the speed.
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
  // Once the list is used up the last reading repeats, so a further look at the clock stays inside
  // the vector.
  host->tick = [&] { return c.ticks[std::min(next++, c.ticks.size() - 1)]; };
  RunRecord state;
  RunSettings settings = PresetSettings();
  settings.Host = host;
  auto run = PrepareTest(state, events, std::move(settings));
  run->StartClock();
  run->AddBytes(c.bytes);
  run->ReportProgress();
  EXPECT_EQ(events->Text(Control::Total_Bytes), c.totalBytes);
  EXPECT_EQ(events->Text(Control::Speed), c.speed);
}

// The limit is strict: 1000 ms gives no report, 1001 ms does. Elapsed time is cut to whole
// seconds, so 2500 ms counts as 2 and 10,000,000 bytes give 5,000,000 a second. In the wrap row
// 0xFFFFFC00 lies 1024 before zero, so the difference is 3024 ms, 3 seconds, and 3000 / 3 = 1000.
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
