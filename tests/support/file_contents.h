// Files read back whole or in part, for tests that compare what a program left on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class QByteArray;

namespace disktest::testing {

// Every byte of file; empty when it cannot be read.
std::string FileContents(const std::filesystem::path& file);

// The same as a vector of bytes.
std::vector<char> BytesOf(const std::filesystem::path& file);

// The same for Qt's readers; fails the running test when file cannot be opened.
QByteArray FileBytes(const std::filesystem::path& file);

// The bytes of file from offset, length of them (fewer at its end).
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file, std::int64_t offset,
                                    std::int64_t length);

// The 32-bit word (in the machine's order) at byte offset of bytes; offset + 4 must not pass
// their end.
std::uint32_t WordAt(std::span<const char> bytes, std::size_t offset);

// Every whole 32-bit word of file, in order; spare bytes at its end are left out.
std::vector<std::uint32_t> WordsOf(const std::filesystem::path& file);

}  // namespace disktest::testing
