// Check files made by tests: as the write test leaves them, or as a fake medium gives them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace disktest::testing {

// A check file of whole blocks whose block k (from 1) holds valueOf(k) in every word; the spare
// bytes of a block size that is not a multiple of 4 hold 0xAB.
void WriteCheckFileOf(const std::filesystem::path& file, std::size_t blockSize,
                      std::uint64_t blocks,
                      const std::function<std::uint32_t(std::uint64_t)>& valueOf);

// "Chkfl.txt" in the current directory as the write test leaves it: block k holds k x increment.
void WriteCheckFile(std::size_t blockSize, std::size_t blocks, std::uint32_t increment);

// Puts value into the word at offset of file.
void PutWord(const std::filesystem::path& file, std::int64_t offset, std::uint32_t value);
void PutWord(std::int64_t offset, std::uint32_t value);

std::vector<char> BytesOf(const std::filesystem::path& file);

}  // namespace disktest::testing
