// The settings as the window's boxes hold them, and the window's rules for reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/run_settings.h"

namespace disktest {

// The longest text read from a settings box; a longer one is cut.
inline constexpr std::size_t SettingsTextMax = 511;
// The longest target path read from File_cbox; a longer one is cut.
inline constexpr std::size_t TargetPathMax = 255;

// The largest block size a test runs with; a block of 2 GiB or more does not fit.
inline constexpr std::int32_t BlockSizeMax = std::numeric_limits<std::int32_t>::max();

// The block size a settings text gives: its size text's low 32 bits, read with their sign.
std::int32_t BlockSizeOf(std::string_view text);
// The value increment a size text gives, as the window reads its box: the low 32 bits.
std::uint32_t ValueIncrementOf(std::string_view text);
// The random request size a settings text gives: as the block size.
std::int32_t RequestSizeOf(std::string_view text);
// Whether a test runs with blockSize: from 1 to BlockSizeMax, as a block of 0 bytes would
// never finish a test.
constexpr bool BlockSizeAllowed(std::int32_t blockSize) { return blockSize > 0; }

// The boxes' texts, each already cut by the program that read it (the window in characters,
// disktest-cli in bytes), and the check boxes.
struct SettingsTexts {
  std::string blockSize;       // KUB_BuffSize
  std::string valueIncrement;  // RW_Value_Add
  std::string requestSize;     // Rand_ReqSize
  std::string target;          // File_cbox
  OpenOptions open;
};

// The texts cut as a box of bytes cuts them: each after its box's limit in bytes.
SettingsTexts CutInBytes(SettingsTexts texts);

// The settings the texts give, to run in cycle.
RunSettings SettingsFromTexts(const SettingsTexts& texts, CycleSettings cycle = {});

}  // namespace disktest
