// The station's plain lines: one per text, each named by its disk, the verdict's line saying
// passed or FAILED, and the bell rung once a disk is done, only where there is a terminal to
// ring.
#include "cli/station_view.h"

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

}  // namespace
}  // namespace disktest::cli
