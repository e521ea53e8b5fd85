// Long trace records through a buffer bounded by the target and by memory.
#include "workers/record_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/run_control.h"
#include "fake_services.h"
#include "platform/win_api.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

using testing::FakeServices;
using testing::RecordingEvents;
using testing::ScratchDir;

constexpr std::int64_t MiB = std::int64_t{1} << 20;

class RecordReaderTest : public ::testing::Test {
 protected:
  RecordReaderTest() {
    testing::MakeSparseImage("image.img", MiB);
    target_ =
        win::CreateFileA("image.img", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, 0);
    run_ = PrepareTest(state_, events_, testing::SettingsWithBlock("4K"));
  }
  ~RecordReaderTest() override { win::CloseHandle(target_); }

  std::vector<win::DWORD> Lengths() const {
    std::vector<win::DWORD> lengths;
    for (const auto& read : services_.Reads()) lengths.push_back(read.length);
    return lengths;
  }

  ScratchDir dir_;
  FakeServices services_;
  RunRecord state_;
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  std::unique_ptr<RunContext> run_;
  win::HANDLE target_;
};

TEST_F(RecordReaderTest, ARecordWithinTheBlockIsOneRead) {
  RecordReader reader(*run_, 100000, MiB, MiB);
  EXPECT_EQ(reader.Read(target_, 4096).bytes, 4096u);
  EXPECT_EQ(reader.Read(target_, 0).bytes, 0u);
  EXPECT_EQ(Lengths(), (std::vector<win::DWORD>{4096, 0}));
}

TEST_F(RecordReaderTest, ARecordBeyondTheMemoryLimitIsReadWholeInPieces) {
  RecordReader reader(*run_, 100000, MiB, 16384);
  const auto read = reader.Read(target_, 100000);
  EXPECT_FALSE(read.failed);
  EXPECT_EQ(read.bytes, 100000u);
  EXPECT_EQ(Lengths(), (std::vector<win::DWORD>{16384, 16384, 16384, 16384, 16384, 16384, 1696}));
}

TEST_F(RecordReaderTest, WithNoRoomForALongerBufferPiecesAreBlocks) {
  RecordReader reader(*run_, 10000, MiB, 4096);
  EXPECT_EQ(reader.Read(target_, 10000).bytes, 10000u);
  EXPECT_EQ(Lengths(), (std::vector<win::DWORD>{4096, 4096, 1808}));
}

TEST_F(RecordReaderTest, PiecesStopAtTheEndOfTheTarget) {
  RecordReader reader(*run_, 0xFFFFFFFF, 40000, MiB);
  win::LARGE_INTEGER position;
  position.QuadPart = MiB - 10000;
  win::SetFilePointerEx(target_, position, nullptr, win::FILE_BEGIN);
  // The buffer is as long as the target (rounded up to 4 KiB): 40,960 bytes. Only the 10,000
  // bytes the read returned count (before, the record's whole 4 GiB did).
  const auto read = reader.Read(target_, 0xFFFFFFFF);
  EXPECT_FALSE(read.failed);
  EXPECT_EQ(read.bytes, 10000u);
  EXPECT_EQ(Lengths(), (std::vector<win::DWORD>{40960}));
}

TEST_F(RecordReaderTest, AFailedReadEndsTheRecord) {
  services_.failReadNumber = 2;
  RecordReader reader(*run_, 100000, MiB, 16384);
  const auto read = reader.Read(target_, 100000);
  EXPECT_TRUE(read.failed);
  EXPECT_EQ(read.bytes, 16384u);
  EXPECT_EQ(Lengths(), (std::vector<win::DWORD>{16384, 16384}));
}

}  // namespace
}  // namespace disktest
