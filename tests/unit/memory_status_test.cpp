/*
 * Checks GlobalMemoryStatusEx on the running machine by how its figures relate, then by the
 * records it must refuse.
 */
#include <gtest/gtest.h>

#include "platform/win_api.h"

namespace disktest {
namespace {

TEST(MemoryStatusTest, TellsThePhysicalMemory) {
  win::MEMORYSTATUSEX status;
  ASSERT_TRUE(win::GlobalMemoryStatusEx(&status));
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST(MemoryStatusTest, RefusesARecordOfAnotherLength) {
  win::MEMORYSTATUSEX status;
  // A fresh record already carries a length that the call accepts, as the test above relies on; 8
  // differs from it.
  status.dwLength = 8;
  EXPECT_FALSE(win::GlobalMemoryStatusEx(&status));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(win::GlobalMemoryStatusEx(nullptr));
}

}  // namespace
}  // namespace disktest
