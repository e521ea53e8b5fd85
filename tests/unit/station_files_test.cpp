// The names of the files the station writes per disk: safe whatever the serial holds, and never
// one already there.
#include "cli/station_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_dir.h"

namespace disktest::cli {
namespace {

struct Stem {
  const char* name;
  const char* serial;
  const char* stem;
};

class StemCase : public ::testing::TestWithParam<Stem> {};

constexpr std::time_t When = 1830000000;  // 2027-12-28 13:20:00 UTC

// The stem is name, serial and UTC time joined by dashes; an empty serial takes its dash with it,
// as for loop3. Each unsuitable byte becomes one underscore, so the two bytes "\xff\n" give "__",
// and a leading dot in the serial is replaced too.
TEST_P(StemCase, IsSafeAsAFileName) {
  linux_host::DiskFacts disk;
  disk.name = GetParam().name;
  disk.serial = GetParam().serial;
  EXPECT_EQ(StationFileStem(disk, When), GetParam().stem);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, StemCase,
    ::testing::Values(Stem{"sdb", "4C530001", "sdb-4C530001-20271228T132000Z"},
                      Stem{"loop3", "", "loop3-20271228T132000Z"},
                      Stem{"sdb", "../../etc/x y", "sdb-_._.._etc_x_y-20271228T132000Z"},
                      Stem{"sdb", ".hidden", "sdb-_hidden-20271228T132000Z"},
                      Stem{"sdb", "\xff\n", "sdb-__-20271228T132000Z"}));

TEST(StationFiles, AStemLongerThanItsRoomIsCut) {
  linux_host::DiskFacts disk;
  disk.name = "sdb";
  disk.serial = std::string(500, 'S');
  EXPECT_EQ(StationFileStem(disk, When).size(), StationStemMax);
}

// The .json file takes the plain stem and the .png file takes number 2, so the first free number
// is 3: a stem counts as taken whichever of these endings it has. The temporary streams close at
// the end of their statements, so both files exist before FreeStem looks.
TEST(StationFiles, AStemAlreadyTakenInEitherFolderGetsANumber) {
  const testing::ScratchDir dir;
  std::ofstream(dir.Path() / "sdb-x.json") << "{}";
  std::ofstream(dir.Path() / "sdb-x-2.png") << "";
  EXPECT_EQ(FreeStem("sdb-x", dir.Path(), {}), "sdb-x-3");
  EXPECT_EQ(FreeStem("sdb-y", dir.Path(), dir.Path()), "sdb-y");
}

}  // namespace
}  // namespace disktest::cli
