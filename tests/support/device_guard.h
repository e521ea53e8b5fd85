// A test runs nothing against a device it did not make: the loop device it names must be backed
// by the test's own image.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "loop_device.h"

namespace disktest::testing {

// Success only when loop is attached and the kernel backs it with image.
::testing::AssertionResult MadeByTheTest(const LoopDevice& loop,
                                         const std::filesystem::path& image);

}  // namespace disktest::testing
