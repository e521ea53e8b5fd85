// The station's plain lines: one per text, each named by its disk, the verdict's line saying
// passed or FAILED, and the bell rung once a disk is done, only where there is a terminal to
// ring.
#include "cli/station_view.h"

#include "cli/live_table.h"
#include "cli/station_table_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace disktest::cli {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string ContentsOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(PlainStationView, NamesEachLinesDiskAndRingsOnlyWhenADiskIsDone) {
  const File out(std::tmpfile());
  const File bell(std::tmpfile());
  ASSERT_TRUE(out && bell);
  PlainStationView view(out.get(), bell.get());
  view.Said("waiting for disks to probe; Ctrl-C ends");
  view.SaidOf("/dev/sdb", "put in: 1024 bytes");
  view.ProgressOf("/dev/sdb", {"write", 512, 1024, 2048});
  view.ProgressOf("/dev/sdc", {"verify", 4096, 0, 0});
  EXPECT_EQ(ContentsOf(bell.get()), "");
  view.DoneWith("/dev/sdb", "no damage", 0);
  view.DoneWith("/dev/sdc", "the medium is fake", 1);
  view.DoneWith("/dev/sdd", "cannot probe: it was stopped by SIGINT", 130);
  EXPECT_EQ(ContentsOf(out.get()),
            "station: waiting for disks to probe; Ctrl-C ends\n"
            "[/dev/sdb] put in: 1024 bytes\n"
            "[/dev/sdb] write 512 of 1,024 bytes (50 %), 2,048 bytes/s\n"
            "[/dev/sdc] verify 4,096 bytes, 0 bytes/s\n"
            "[/dev/sdb] passed: no damage\n"
            "[/dev/sdc] FAILED: the medium is fake\n"
            "[/dev/sdd] stopped: cannot probe: it was stopped by SIGINT\n");
  EXPECT_EQ(ContentsOf(bell.get()), "\a\a\a");
}

TEST(PlainStationView, RingsNothingWithoutATerminal) {
  const File out(std::tmpfile());
  ASSERT_TRUE(out);
  PlainStationView view(out.get(), nullptr);
  view.DoneWith("/dev/sdb", "no damage", 0);
  EXPECT_EQ(ContentsOf(out.get()), "[/dev/sdb] passed: no damage\n");
}

// On a terminal each disk's test is a row, added as the disk is put in: a check's write, then its
// verify, then the verdict's word; the lines about the disks are the plain view's, its progress
// lines left to the rows.
TEST(TableStationView, AddsARowAsEachDiskComesAndEndsItWithItsVerdict) {
  const File out(std::tmpfile());
  const File bell(std::tmpfile());
  ASSERT_TRUE(out && bell);
  const auto table = std::make_shared<LiveTable>(false);
  {
    TableStationView view(table, out.get(), bell.get());
    view.Said("waiting for disks to write and verify; Ctrl-C ends");
    view.SaidOf("/dev/sdb", "put in: 1024 bytes");
    view.Began("/dev/sdb", "check");
    view.Began("/dev/sdc", "check");
    ASSERT_EQ(table->Screen().size(), 2u);
    view.ProgressOf("/dev/sdb", {"write", 512, 1024, 2048});
    EXPECT_NE(table->RowText(0).find("write"), std::string::npos) << table->RowText(0);
    EXPECT_NE(table->RowText(0).find("50%"), std::string::npos) << table->RowText(0);
    view.ProgressOf("/dev/sdb", {"verify", 256, 1024, 2048});
    EXPECT_NE(table->RowText(0).find("verify"), std::string::npos) << table->RowText(0);
    EXPECT_NE(table->RowText(0).find("25%"), std::string::npos) << table->RowText(0);
    view.DoneWith("/dev/sdb", "bottom line: data lost: 512 bytes: corrupted", 1);
    view.DoneWith("/dev/sdc", "bottom line: no damage: all 1,024 bytes checked", 0);
    EXPECT_TRUE(table->RowText(0).ends_with("data lost")) << table->RowText(0);
    EXPECT_TRUE(table->RowText(1).ends_with("OK")) << table->RowText(1);
    // The same disk put in again is a new row.
    view.Began("/dev/sdb", "check");
    view.DoneWith("/dev/sdb", "stopped by SIGINT", 130);
    EXPECT_TRUE(table->RowText(2).ends_with("stopped")) << table->RowText(2);
  }
  EXPECT_EQ(ContentsOf(out.get()),
            "station: waiting for disks to write and verify; Ctrl-C ends\n"
            "[/dev/sdb] put in: 1024 bytes\n"
            "[/dev/sdb] FAILED: bottom line: data lost: 512 bytes: corrupted\n"
            "[/dev/sdc] passed: bottom line: no damage: all 1,024 bytes checked\n"
            "[/dev/sdb] stopped: stopped by SIGINT\n");
  EXPECT_EQ(ContentsOf(bell.get()), "\a\a\a");
}

TEST(TableStationView, DrawsTheLatestEndedRowsAndCountsTheOthers) {
  const File out(std::tmpfile());
  ASSERT_TRUE(out);
  const auto table = std::make_shared<LiveTable>(false);
  TableStationView view(table, out.get(), nullptr);
  view.Began("/dev/sdz", "probe");
  for (std::size_t card = 0; card < KeptEndedRows + 3; ++card) {
    view.Began("/dev/sdb", "probe");
    view.DoneWith("/dev/sdb", "The device holds what it announces", 0);
  }
  const std::vector<std::string> screen = table->Screen();
  ASSERT_EQ(screen.size(), KeptEndedRows + 2);
  EXPECT_TRUE(screen.front().starts_with("/dev/sdz")) << screen.front();
  EXPECT_EQ(screen.back(), "3 ended before: 3 OK, 0 not");
}

}  // namespace
}  // namespace disktest::cli
