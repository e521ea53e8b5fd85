#include "cli/terminal_events.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/system_error.h"

namespace disktest::cli {
namespace {

// The terminal's side of a test's events, its stderr captured.
class TerminalEventsTest : public ::testing::Test {
 protected:
  TerminalEventsTest() {
    ::testing::internal::CaptureStderr();
    output_ = std::make_shared<TerminalOutput>(true);  // stderr is then no terminal
    events_ = std::make_unique<TerminalEvents>(output_);
  }
  ~TerminalEventsTest() override {
    if (capturing_) ::testing::internal::GetCapturedStderr();
  }
  std::string Stderr() {
    capturing_ = false;
    return ::testing::internal::GetCapturedStderr();
  }

  bool capturing_ = true;
  std::shared_ptr<TerminalOutput> output_;
  std::unique_ptr<TerminalEvents> events_;
};

TEST_F(TerminalEventsTest, TheCountersAreKeptAsTheWindowsTextsAndEachProgressIsALine) {
  events_->SizeMeasured(1073741824);
  events_->ProgressMade({1048576, 524288});
  events_->ProgressMade({2097152, 1048576});
  EXPECT_EQ(events_->TotalSizeText(), "1,073,741,824");
  EXPECT_EQ(events_->TotalBytesText(), "2,097,152");
  EXPECT_EQ(events_->SpeedText(), "1,048,576");
  // As the window's boxes are cleared when the next test starts.
  events_->Starting();
  EXPECT_EQ(events_->TotalSizeText(), "");
  EXPECT_EQ(events_->TotalBytesText(), "");
  EXPECT_EQ(events_->SpeedText(), "");
  EXPECT_EQ(Stderr(),
            "size 1,073,741,824  moved 1,048,576  speed 524,288 bytes/s\n"
            "size 1,073,741,824  moved 2,097,152  speed 1,048,576 bytes/s\n");
}

TEST_F(TerminalEventsTest, ADamagedBlockIsAListLineAndABoxIsShownAndCounted) {
  events_->BlockDamaged({4096, 2, 4100, 0, DamageClass::Zeroed});
  events_->ShowBox({"Disk Test", "Test Read Error"});
  events_->ShowBox({"", "END !"});
  EXPECT_EQ(output_->Lines(),
            std::vector<std::string>{"FileBuff Error At: 4,096(00000002) 4,100(00000000)"});
  const std::vector<ShownBox> boxes = output_->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Disk Test");
  EXPECT_EQ(boxes[1].caption, "") << "a box without a caption";
  EXPECT_EQ(Stderr(), "Disk Test: Test Read Error\nEND !\n");
}

// The reason comes from the failure's own code: before, from the thread's last error at the
// time the box was shown.
TEST_F(TerminalEventsTest, OnlyAFailedOpenWithACodeSaysWhy) {
  events_->ShowBox({"", "Open File Error !"});
  events_->Failed({FailureKind::OpenFile, platform::ErrorOfErrno(ENOENT)});
  events_->Failed({FailureKind::OpenFile, {}});
  events_->Failed({FailureKind::Read, {platform::ErrorKind::DataError, 0}});
  events_->Failed({FailureKind::OpenLog, platform::ErrorOfErrno(ENOENT)});
  EXPECT_EQ(Stderr(),
            "Open File Error !\n"
            "disktest-cli: the file could not be opened: The system cannot find the file "
            "specified.\n");
}

// A device that was refused: the line names it and what holds it, in place of the system's
// reason, also where the open failed with an error of its own.
TEST_F(TerminalEventsTest, ARefusedDeviceSaysWhatHoldsIt) {
  using platform::DeviceRefusalKind;
  events_->ShowBox({"Disk Test", "Open File Error !"});
  events_->Failed({FailureKind::OpenFile,
                   {},
                   platform::DeviceRefusal{DeviceRefusalKind::Mounted, "/dev/loop3",
                                           "/dev/loop3p1", "/mnt/x", {}}});
  events_->Failed({FailureKind::OpenFile, platform::ErrorOfErrno(ENOENT),
                   platform::DeviceRefusal{DeviceRefusalKind::OpenFailed, "/dev/nope", "", "",
                                           platform::ErrorOfErrno(ENOENT)}});
  EXPECT_EQ(Stderr(),
            "Disk Test: Open File Error !\n"
            "disktest-cli: /dev/loop3 is in use: /dev/loop3p1 is mounted on /mnt/x\n"
            "disktest-cli: /dev/nope could not be opened: The system cannot find the file "
            "specified.\n");
}

}  // namespace
}  // namespace disktest::cli
