// Which disks the station tests: the glob, the --match texts, and the removable and named rules,
// and the machine's own disks, read from its sysfs tree, left alone unless named.
#include "cli/station_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace disktest::cli {
namespace {

using linux_host::DiskFacts;

struct Glob {
  const char* glob;
  const char* text;
  bool anyCase;
  bool matches;
};

class GlobCase : public ::testing::TestWithParam<Glob> {};

TEST_P(GlobCase, CoversAllOfTheTextOrNot) {
  EXPECT_EQ(GlobMatches(GetParam().glob, GetParam().text, GetParam().anyCase),
            GetParam().matches);
}

// A pattern has to cover the text from end to end, which is why "sd*" does not match "xsdb". A
// star may stand for nothing and also runs across slashes, so a folder's pattern covers its
// subfolders. In the case ending in "Ycd", the final "d" is left over and nothing in the pattern
// can take it.
INSTANTIATE_TEST_SUITE_P(
    Globs, GlobCase,
    ::testing::Values(Glob{"sd*", "sdb", false, true}, Glob{"sd*", "xsdb", false, false},
                      Glob{"*", "", false, true}, Glob{"", "a", false, false},
                      Glob{"sd?", "sdb", false, true}, Glob{"sd?", "sdbb", false, false},
                      Glob{"*Ultra*", "SanDisk Ultra Fit", false, true},
                      Glob{"*ultra*", "SanDisk Ultra Fit", false, false},
                      Glob{"*ultra*", "SanDisk Ultra Fit", true, true},
                      // Each star has to give back what it took more than once.
                      Glob{"*a*b*c", "aXbXaYbYc", false, true},
                      Glob{"*a*b*c", "aXbXaYbYcd", false, false},
                      Glob{"/tmp/x/*", "/tmp/x/sub/card.img", false, true}));

struct Refusal {
  const char* text;
  const char* says;
};

class MatchRefusal : public ::testing::TestWithParam<Refusal> {};

// ParseDiskMatch returns either a match or a text that explains the refusal. The variant's type is
// asserted first, because std::get on the wrong alternative throws.
TEST_P(MatchRefusal, SaysWhatIsWrong) {
  const auto parsed = ParseDiskMatch(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << GetParam().text;
  EXPECT_NE(std::get<std::string>(parsed).find(GetParam().says), std::string::npos)
      << std::get<std::string>(parsed);
}

// A range may leave out one end, as "size=-8G" and "size=1-" do further down, but not both. A low
// end above the high end, a low end of 0 and trailing characters are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Refused, MatchRefusal,
    ::testing::Values(Refusal{"model", "KEY=PATTERN"}, Refusal{"colour=red", "KEY=PATTERN"},
                      Refusal{"size=", "LOW-HIGH"}, Refusal{"size=-", "LOW-HIGH"},
                      Refusal{"size=big", "LOW-HIGH"}, Refusal{"size=64G-1G", "LOW-HIGH"},
                      Refusal{"size=1G-2Gx", "LOW-HIGH"}, Refusal{"size=0-1G", "LOW-HIGH"}));

// The base disk for the cases below, a USB stick of 16 GiB. The shift is done on an unsigned
// 64-bit value, because 16 << 30 does not fit in an int.
DiskFacts Stick() {
  DiskFacts disk;
  disk.name = "sdb";
  disk.path = "/dev/sdb";
  disk.bytes = 16ull << 30;
  disk.bus = "usb";
  disk.vendor = "SanDisk";
  disk.model = "Ultra Fit";
  disk.serial = "4C530001";
  return disk;
}

// Works on its own copy, so the base disk is never changed. The change is a plain function
// pointer, which a lambda converts to only if it captures nothing.
DiskFacts With(DiskFacts disk, void (*change)(DiskFacts&)) {
  change(disk);
  return disk;
}

struct Admission {
  const char* name;
  DiskFacts disk;
  std::vector<std::string> matches;
  std::vector<std::string> targets;
  std::optional<std::string> leftAlone;  // the start of why; none: tested
};

class AdmissionCase : public ::testing::TestWithParam<Admission> {};

TEST_P(AdmissionCase, TestsOnlyWhatMayBeTested) {
  StationFilter filter{GetParam().targets, {}};
  for (const std::string& text : GetParam().matches) {
    // Throws if a case's text does not parse, so a mistyped match fails the test instead of
    // quietly leaving the filter wider.
    filter.matches.push_back(std::get<DiskMatch>(ParseDiskMatch(text)));
  }
  const std::optional<std::string> why = WhyLeftAlone(GetParam().disk, filter);
  if (!GetParam().leftAlone) {
    EXPECT_EQ(why, std::nullopt);
  } else {
    ASSERT_TRUE(why.has_value());
    EXPECT_TRUE(why->starts_with(*GetParam().leftAlone)) << *why;
  }
}

// Without a bus this disk counts as fixed, but it keeps the stick's size and model. That lets the
// cases below show that matching on either does not admit it.
const DiskFacts fixedDisk = With(Stick(), [](DiskFacts& d) {
  d.name = "vda";
  d.path = "/dev/vda";
  d.bus.clear();
  d.serial.clear();
});
// A loop device has no bus or model either; the path of its image file is what a file= match can
// name it by.
const DiskFacts loopDisk = With(Stick(), [](DiskFacts& d) {
  d.name = "loop3";
  d.path = "/dev/loop3";
  d.bus.clear();
  d.vendor.clear();
  d.model.clear();
  d.serial.clear();
  d.backingFile = "/tmp/test-1/card.img";
});

// Naming a fixed or loop disk by name=, file= or a target admits it; several matches must all
// hold, and the reason quotes the one that did not. Both ends of a size range belong to it, so 16
// GiB fits 8G-16G. The optical drive is left alone although it is removable.
INSTANTIATE_TEST_SUITE_P(
    Disks, AdmissionCase,
    ::testing::Values(
        Admission{"UsbStick", Stick(), {}, {}, {}},
        Admission{"CardInAReader",
                  With(Stick(), [](DiskFacts& d) { d.bus.clear(); d.removable = true; }), {}, {},
                  {}},
        Admission{"MmcCard", With(Stick(), [](DiskFacts& d) { d.name = "mmcblk0"; d.bus = "mmc"; }),
                  {}, {}, {}},
        Admission{"FixedDisk", fixedDisk, {}, {}, "not removable"},
        // A size or model that a fixed disk happens to have does not name it.
        Admission{"FixedDiskBySize", fixedDisk, {"size=1G-64G"}, {}, "not removable"},
        Admission{"FixedDiskByModel", fixedDisk, {"model=Ultra*"}, {}, "not removable"},
        Admission{"FixedDiskByName", fixedDisk, {"name=vd*"}, {}, {}},
        Admission{"FixedDiskAsTarget", fixedDisk, {}, {"/dev/vda"}, {}},
        Admission{"OtherThanTheTarget", Stick(), {}, {"/dev/sdc"}, "not the --target"},
        Admission{"OneOfTheTargets", Stick(), {}, {"/dev/sdc", "/dev/sdb"}, {}},
        Admission{"NoneOfTheTargets", Stick(), {}, {"/dev/sdc", "/dev/sdd"},
                  "not one of the --target disks"},
        Admission{"LoopUnnamed", loopDisk, {}, {}, "not removable"},
        Admission{"LoopOfTheTest", loopDisk, {"file=/tmp/test-1/*"}, {}, {}},
        Admission{"LoopOfAnother", loopDisk, {"file=/tmp/test-2/*"}, {}, "not matched"},
        Admission{"NoImageForFile", Stick(), {"file=*"}, {}, "not matched"},
        Admission{"ModelAnyCase", Stick(), {"model=*ultra*", "vendor=SANDISK"}, {}, {}},
        Admission{"EveryMatchMustHold", Stick(), {"model=*Ultra*", "serial=XY*"}, {},
                  "not matched by --match serial=XY*"},
        Admission{"SizeInRange", Stick(), {"size=8G-16G"}, {}, {}},
        Admission{"SizeAbove", Stick(), {"size=-8G"}, {}, "not matched"},
        Admission{"SizeExact", Stick(), {"size=16G"}, {}, {}},
        Admission{"OpticalDrive",
                  With(Stick(), [](DiskFacts& d) { d.name = "sr0"; d.removable = true; }), {}, {},
                  "a memory disk or an optical drive"}),
    [](const ::testing::TestParamInfo<Admission>& info) { return info.param.name; });

// The machine this runs on: none of its disks there now that is not removable is tested unless
// named.
TEST(StationFilter, LeavesTheMachinesFixedDisksAlone) {
  for (const DiskFacts& disk : linux_host::PresentDisks("/sys/block")) {
    // Skips the disks that may be tested without being named: those marked removable or attached
    // by a bus that the facts record. On a machine with no other disks the loop checks nothing.
    if (disk.removable || !disk.bus.empty()) continue;
    EXPECT_NE(WhyLeftAlone(disk, {}), std::nullopt) << disk.path;
    // "size=1-" has no upper end and so fits any disk that is not empty. Even a match this wide
    // must not count as naming a fixed disk.
    EXPECT_NE(WhyLeftAlone(disk, {{}, {std::get<DiskMatch>(ParseDiskMatch("size=1-"))}}),
              std::nullopt)
        << disk.path;
  }
}

}  // namespace
}  // namespace disktest::cli
