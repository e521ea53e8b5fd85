/*
 * Asks the running machine for its memory and checks only that the total is nonzero and covers
 * what is available.
 */
#include "platform/machine_memory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(MachineMemory, TellsThePhysicalMemory) {
  const std::optional<MachineMemory> memory = ReadMachineMemory();
  ASSERT_TRUE(memory);
  EXPECT_GT(memory->physicalBytes, 0u);
  EXPECT_LE(memory->availableBytes, memory->physicalBytes);
}

}  // namespace
}  // namespace platform
