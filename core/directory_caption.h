// The window's caption: the current directory, where the check file goes.
#pragma once

#include <cstddef>
#include <string>

namespace disktest {

// The buffer the caption is read into, terminating zero included.
inline constexpr std::size_t CaptionBufferSize = 1024;

// The current directory when it fits CaptionBufferSize - 1 characters. A longer one shows "..."
// and its last part, cut to that length on a character boundary, since the end names the
// folder; one that cannot be read shows UnknownDirectoryCaption.
std::string CurrentDirectoryCaption();

inline constexpr const char* UnknownDirectoryCaption = "(current directory unknown)";

}  // namespace disktest
