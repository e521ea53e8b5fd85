// The window's events on the real window: clicks that start and stop real tests in a scratch
// directory, and the timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "core/random_sequence.h"
#include "target_files.h"
#include "window_harness.h"
#include "workers/block_pattern.h"
#include "workers/random_offset.h"

namespace disktest {
namespace {

using testing::AnsweredBox;
using testing::MakeSparseImage;
using testing::TestFreeBytes;
using testing::WaitUntil;
using testing::WindowTest;
using testing::WriteTraceLog;

// Drives the window by mouse clicks and by direct calls of its timer handler, and checks the
// result in the shared state, the boxes and the reads and writes the host recorded. A run that
// reaches its end shows a box, so the tests answer that box before they wait for the workers to
// finish.
class WindowEventsTest : public WindowTest {
 protected:
  void Click(QAbstractButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }
  // True only if all nine controls are enabled; a single locked one makes it false. Stop is left
  // out because it has to stay usable while a test runs.
  bool SettingsEnabled(TFm_DT& window) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             &window.KUB_BuffSize, &window.Rand_ReqSize, &window.RANDOM_ACCESS,
             &window.NO_BUFFERING, &window.WRITE_THROUGH, &window.Seq_Write, &window.Seq_Read,
             &window.Rand_Read, &window.Direct_Stream}) {
      if (!control->isEnabled()) return false;
    }
    return true;
  }
  // Throws if the check file does not exist, which GoogleTest reports as a failure of the test.
  std::uintmax_t CheckFileSize() const {
    return std::filesystem::file_size(dir_.Path() / CheckFileName);
  }
  // Runs a random read of 64 KiB requests over a 32 MiB target until it has made at least 8
  // requests, then stops it; where its requests started, one read each.
  std::vector<std::int64_t> RandomReadStarts(TFm_DT& window) {
    // The host keeps the reads of earlier runs too, so a second call in the same test has to skip
    // those already there.
    const std::size_t readsBefore = host_->Reads().size();
    MakeTarget(window, randomTargetSize);
    window.Rand_ReqSize.setEditText("64K");
    Click(window.Rand_Read);
    EXPECT_TRUE(WaitUntil([&] { return host_->Reads().size() >= readsBefore + 8; }));
    Click(window.Stop);
    // An empty answer is unequal to any box, so this also fails when no box came.
    EXPECT_EQ(boxes_.AnswerNext(), (AnsweredBox{shell::DefaultBoxCaption, "END !"}));
    EXPECT_TRUE(WaitForWorkers());
    std::vector<std::int64_t> starts;
    const auto reads = host_->Reads();
    for (std::size_t i = readsBefore; i < reads.size(); ++i) starts.push_back(reads[i].position);
    return starts;
  }
  // Where the first count requests of RandomReadStarts begin from a sequence seeded with seed.
  static std::vector<std::int64_t> RequestStartsOf(std::uint32_t seed, std::size_t count) {
    RandomSequence random(seed);
    std::vector<std::int64_t> starts;
    while (starts.size() < count) {
      // Each request takes two draws, the high one first. The named variable fixes that order: C++
      // does not say which of two calls in one argument list runs first.
      const std::uint32_t high = random.Next();
      starts.push_back(RequestOffset(randomTargetSize, 65536, high, random.Next()));
    }
    return starts;
  }
  // Both the image and the recomputed offsets use this size. If they differed, the same seed would
  // give other request starts and no comparison could match.
  static constexpr std::int64_t randomTargetSize = 32 << 20;
  // An image file of size bytes in the scratch directory, named as the target.
  void MakeTarget(TFm_DT& window, std::uintmax_t size) {
    // The name put in the box is relative, so it means this image only as long as ./ is the
    // scratch directory.
    const std::filesystem::path image = dir_.Path() / "image.img";
    MakeSparseImage(image, size);
    window.File_cbox.setEditText("./image.img");
  }
};

TEST_F(WindowEventsTest, WithoutASizeTheWindowStartsNothingAndTheTimerOnlyRuns) {
  TFm_DT& window = CreateWindow();
  EXPECT_EQ(window.SizeLimit(), 0);
  EXPECT_EQ(workers_->load(), 0);
  EXPECT_TRUE(window.Timer1.isActive());
  EXPECT_EQ(window.Timer1.interval(), 5000);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / CheckFileName));
}

// The write ends by itself when the check file has taken up all of TestFreeBytes, 4,194,304 bytes.
// Only the click on Stop afterwards unlocks the controls, sets the state to Stopped and clears the
// byte count.
TEST_F(WindowEventsTest, WriteClickFillsTheFreeSpaceAndKeepsTheControlsLockedUntilStop) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  Click(window.Seq_Write);
  EXPECT_FALSE(SettingsEnabled(window));
  EXPECT_TRUE(window.Stop.isEnabled());
  const auto end = boxes_.AnswerNext();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, (AnsweredBox{"Disk Write Test", "END !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), WriteDone);
  EXPECT_EQ(state_.TotalBytes.load(), static_cast<std::int64_t>(TestFreeBytes));
  EXPECT_EQ(CheckFileSize(), TestFreeBytes);
  EXPECT_EQ(window.Total_Size.text(), "4,194,304");
  // A test that ended by itself leaves the controls locked: every call the ended worker queued
  // has run.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(SettingsEnabled(window));
  Click(window.Stop);
  EXPECT_TRUE(SettingsEnabled(window));
  EXPECT_EQ(state_.RunState.load(), Stopped);
  EXPECT_EQ(state_.TotalBytes.load(), 0);
}

TEST_F(WindowEventsTest, StopEndsARunningWriteAndUnlocksTheControls) {
  // With this much room the write cannot end by itself, so the end seen below comes from Stop.
  host_->freeBytes = std::uint64_t{1} << 40;  // far more than the test will write
  TFm_DT& window = CreateWindow();
  ShowActive();
  Click(window.Seq_Write);
  ASSERT_TRUE(WaitUntil([this] { return state_.TotalBytes.load() > 0; }));
  Click(window.Stop);
  // Checked before the box is answered: the controls unlock at the click and do not wait for the
  // worker to end.
  EXPECT_TRUE(SettingsEnabled(window));
  const auto end = boxes_.AnswerNext();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->text, "END !");
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), WriteDone);  // the worker's end code over Stopped
}

// The first worker is still waiting on its box when the second write starts, so two workers are
// alive at once. The old one must not touch the state of the new run when it ends.
TEST_F(WindowEventsTest, StopThenAStartAtOnceRunsTheNewTestApartFromTheOldWorker) {
  host_->freeBytes = std::uint64_t{1} << 40;
  TFm_DT& window = CreateWindow();
  ShowActive();
  Click(window.Seq_Write);
  ASSERT_TRUE(WaitUntil([this] { return state_.TotalBytes.load() > 0; }));
  Click(window.Stop);
  Click(window.Seq_Write);
  EXPECT_FALSE(SettingsEnabled(window));
  EXPECT_EQ(state_.RunState.load(), Running);
  // The old worker ends with its box; the new test goes on until Stop.
  ASSERT_TRUE(boxes_.AnswerNext().has_value());
  // Answering the old box takes the count from two to one. The state must still be Running then:
  // had the old worker stored its end code, it would read WriteDone here.
  ASSERT_TRUE(WaitUntil([this] { return workers_->load() == 1; }));
  EXPECT_EQ(state_.RunState.load(), Running);
  ASSERT_TRUE(WaitUntil([this] { return state_.TotalBytes.load() > 0; }));
  Click(window.Stop);
  ASSERT_TRUE(boxes_.AnswerNext().has_value());
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), WriteDone);
}

TEST_F(WindowEventsTest, ATypedBlockSizeIsTakenAtTheNextStart) {
  // 1 MiB of free space holds eight blocks of 128 KiB, which gives the eight writes expected
  // below.
  host_->freeBytes = 1 << 20;
  TFm_DT& window = CreateWindow();
  ShowActive();
  // keyClicks adds to the text already there, so the default size has to go first.
  window.KUB_BuffSize.lineEdit()->clear();
  QTest::keyClicks(window.KUB_BuffSize.lineEdit(), "128k");
  // An editable QComboBox by default completes what is typed from its list without regard to case;
  // this makes sure that the text stays as typed.
  EXPECT_EQ(window.KUB_BuffSize.currentText(), "128k");
  Click(window.Seq_Write);
  ASSERT_TRUE(boxes_.AnswerNext().has_value());
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(host_->Writes(), 8);
  EXPECT_EQ(CheckFileSize(), 8u * 128 * 1024);  // eight writes of one block each
}

// The box opens inside the click handler, on the thread that runs this test. A call of AnswerNext
// after the click would come too late, so the boxes answer themselves for that one click.
TEST_F(WindowEventsTest, ARefusedBlockSizeIsABoxOnTheWindowsOwnThreadAndStartsNothing) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  window.KUB_BuffSize.setEditText("0");
  boxes_.Automatic();  // the click returns only once its box is answered
  Click(window.Seq_Write);
  boxes_.Manual();
  ASSERT_EQ(boxes_.Answered().size(), 1u);
  EXPECT_EQ(boxes_.Answered()[0].caption, "Disk Test");
  EXPECT_NE(boxes_.Answered()[0].text.find("Block size"), std::string::npos);
  EXPECT_EQ(workers_->load(), 0);
  EXPECT_TRUE(SettingsEnabled(window));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / CheckFileName));
}

TEST_F(WindowEventsTest, RandReadClickReadsTheTargetInWholeRequestsUntilStop) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  MakeTarget(window, 32 << 20);
  window.Rand_ReqSize.setEditText("1M");
  QTest::mouseClick(&window.Rand_Read, Qt::LeftButton);
  EXPECT_FALSE(SettingsEnabled(window));
  // 8 MiB are eight whole requests of 1 MiB, and at 64 KiB a read they make the 128 reads demanded
  // below.
  ASSERT_TRUE(WaitUntil([this] { return state_.TotalBytes.load() >= (8 << 20); }));
  Click(window.Stop);
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{shell::DefaultBoxCaption, "END !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), RandomDone);
  EXPECT_EQ(window.Total_Size.text(), "33,554,432");
  const auto reads = host_->Reads();
  ASSERT_GE(reads.size(), 128u);
  std::set<std::int64_t> requestStarts;
  // A request of 1 MiB is made as 16 reads of 64 KiB, so every sixteenth read, counted from the
  // first, starts a request. This holds because the host has recorded no other reads before them.
  for (std::size_t i = 0; i < reads.size(); i += 16) requestStarts.insert(reads[i].position);
  for (const auto& read : reads) {
    EXPECT_EQ(read.length, 65536u);
    // The last byte of a read must lie within the 33,554,432 bytes of the target.
    EXPECT_LE(read.position + 65536, 32 << 20);
  }
  for (std::int64_t start : requestStarts) EXPECT_EQ(start % 512, 0);
  EXPECT_GT(requestStarts.size(), 1u);  // the requests go to more than one place
}

TEST_F(WindowEventsTest, DirectStreamClickReplaysTheTraceLogAgainstTheTarget) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  MakeTarget(window, 16 << 20);
  {
    // Records of start sector and byte count: 8 KiB at sector 100, 4 KiB at sector 0.
    WriteTraceLog(dir_.Path() / "KubDiskTest.Log", {{100, 8192}, {0, 4096}});
  }
  Click(window.Direct_Stream);
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{shell::DefaultBoxCaption, "END !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), ReplayDone);
  // The first read loads the log; the target's reads follow.
  const auto reads = host_->Reads();
  // One read for the log and one for each of its two records. Sector 100 becomes byte 100 * 512 =
  // 51,200, and the records are replayed in the order of the log, not by position.
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[1].position, 100 * 512);
  EXPECT_EQ(reads[1].length, 8192u);
  EXPECT_EQ(reads[2].position, 0);
  EXPECT_EQ(reads[2].length, 4096u);
  EXPECT_FALSE(SettingsEnabled(window));
}

// Without a log the worker ends but stores no end code and shows no "END !" box. The state
// therefore stays Running with no worker alive, and Stop is what brings the controls back.
TEST_F(WindowEventsTest, AMissingTraceLogIsOneBoxAndTheTestStaysRunningUntilStop) {
  TFm_DT& window = CreateWindow();
  MakeTarget(window, 1 << 20);
  Click(window.Direct_Stream);
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{shell::DefaultBoxCaption,
                                              "Open Log File Error !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), Running);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
  Click(window.Stop);
  EXPECT_TRUE(SettingsEnabled(window));
}

// The seed is a whole second somewhere between the two clock readings around CreateWindow. The
// clock may tick in between, so each second from before to after is tried, and one of them has to
// reproduce all the starts.
TEST_F(WindowEventsTest, CreationSeedsTheRandomDrawsFromTheCalendarTime) {
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  TFm_DT& window = CreateWindow();
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  ShowActive();
  const std::vector<std::int64_t> starts = RandomReadStarts(window);
  bool matched = false;
  for (std::uint32_t seconds = before; seconds <= after; ++seconds) {
    matched = matched || RequestStartsOf(seconds, starts.size()) == starts;
  }
  EXPECT_TRUE(matched);
}

// The starts of both runs, joined, must come from one seed without a gap. Seeding anew at a start,
// or drawing for a request that is never read, would break the match at the second run.
TEST_F(WindowEventsTest, ASecondRandomReadGoesOnWhereTheFirstLeftTheWindowsSequence) {
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  TFm_DT& window = CreateWindow();
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  ShowActive();
  const std::vector<std::int64_t> first = RandomReadStarts(window);
  const std::vector<std::int64_t> second = RandomReadStarts(window);
  bool matched = false;
  for (std::uint32_t seconds = before; seconds <= after; ++seconds) {
    std::vector<std::int64_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    matched = matched || RequestStartsOf(seconds, both.size()) == both;
  }
  EXPECT_TRUE(matched);
}

// The handler is called directly, so no real time passes and the speed rests on the nominal
// interval of 5 seconds: 52,428,800 / 5 = 10,485,760. The last call finds no new bytes and logs 0.
// Lines are added at the end, so item 0 is the older one.
TEST_F(WindowEventsTest, TheTimerLogsTheIntervalSpeedAfterAFirstSample) {
  TFm_DT& window = CreateWindow();
  window.Timer1Timer();
  EXPECT_EQ(window.ListBox1.count(), 0);  // nothing moved
  state_.TotalBytes = 1000;
  window.Timer1Timer();
  EXPECT_EQ(window.ListBox1.count(), 0);  // the first sample
  state_.TotalBytes = 1000 + 52428800;
  window.Timer1Timer();
  window.Timer1Timer();
  ASSERT_EQ(window.ListBox1.count(), 2);
  EXPECT_EQ(window.ListBox1.item(0)->text(), "10,485,760");
  EXPECT_EQ(window.ListBox1.item(1)->text(), "0");
}

TEST_F(WindowEventsTest, InAttendedModeTheTimerNeverStartsATest) {
  TFm_DT& window = CreateWindow();
  // A finished write is the state from which the unattended cycle goes on to its verify. Here the
  // first call only takes a sample and the second logs one line; no worker may start.
  state_.RunState = WriteDone;
  state_.TotalBytes = 65536;
  window.Timer1Timer();
  window.Timer1Timer();
  EXPECT_EQ(window.ListBox1.count(), 1);
  EXPECT_EQ(workers_->load(), 0);
  EXPECT_FALSE(window.NO_BUFFERING.isChecked());
}

TEST_F(WindowEventsTest, ClosingTheWindowDuringATestCutsTheWorkerOffAndItEndsAlone) {
  host_->freeBytes = std::uint64_t{1} << 40;
  TFm_DT& window = CreateWindow();
  ShowActive();
  Click(window.Seq_Write);
  ASSERT_TRUE(WaitUntil([this] { return state_.TotalBytes.load() > (1 << 20); }));
  window.close();
  // Destroys the window while its worker is still writing; the state, the host and the boxes
  // belong to the fixture and outlive it.
  window_.reset();
  // The worker goes on without the window until it is told to end, then shows its box.
  const std::int64_t moved = state_.TotalBytes.load();
  // The count was taken after the window was gone, so any growth shows that the worker runs on
  // without it.
  ASSERT_TRUE(WaitUntil([&] { return state_.TotalBytes.load() > moved; }));
  // The Stop button went with the window, so the test sets the state itself to end the worker.
  state_.RunState = Stopped;
  const auto end = boxes_.AnswerNext();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->text, "END !");
  EXPECT_TRUE(WaitForWorkers());
}

}  // namespace
}  // namespace disktest
