/*
 * Pins NaturalLess, which orders names by comparing each run of digits as one number, so nvme2n1
 * comes before nvme10n1.
 */
#include "platform/linux/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace linux_host {
namespace {

TEST(NaturalOrderTest, SortsDigitRunsByValue) {
  std::vector<std::string> names = {"sdb", "nvme10n1", "sda",  "nvme2n1", "vda", "nvme1n2", "sd10",
                                    "sd9", "nvme1n10", "sdaa", "sd09",    "",    "sd01",    "sd1"};
  std::sort(names.begin(), names.end(), NaturalLess);
  // Equal values fall back on the leading zeros: sd01 comes before sd1, and sd09 before sd9.
  EXPECT_EQ(names,
            (std::vector<std::string>{"", "nvme1n2", "nvme1n10", "nvme2n1", "nvme10n1", "sd01",
                                      "sd1", "sd09", "sd9", "sd10", "sda", "sdaa", "sdb", "vda"}));
}

TEST(NaturalOrderTest, IsStrict) {
  for (const char* name : {"", "sda", "sd01", "nvme0n1"}) EXPECT_FALSE(NaturalLess(name, name));
  // Too long for a 64-bit integer, so the runs can't be compared by converting them.
  EXPECT_TRUE(NaturalLess("sd99999999999999999999998", "sd99999999999999999999999"));
}

}  // namespace
}  // namespace linux_host
