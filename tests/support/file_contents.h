// A whole file read into a string, for tests that compare what a program left on disk.
#pragma once

#include <filesystem>
#include <string>

namespace disktest::testing {

// Every byte of file; empty when it cannot be read.
std::string FileContents(const std::filesystem::path& file);

}  // namespace disktest::testing
