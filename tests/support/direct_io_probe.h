// Whether a file system takes unbuffered (O_DIRECT) opens, asked of the kernel directly rather
// than of the code under test, so that a test can tell a file system without them (tmpfs) from
// a broken unbuffered open.
#pragma once

#include <filesystem>
#include <string>

namespace disktest::testing {

// Why files in folder cannot be opened unbuffered, or "" when they can.
std::string NoUnbufferedOpenIn(const std::filesystem::path& folder);

}  // namespace disktest::testing
