// UTF-8 as the files the tool writes for other programs must hold it.
#pragma once

#include <cstddef>
#include <string_view>

namespace disktest::cli {

// Length of the UTF-8 sequence that starts text (shortest forms only, no surrogates, at most
// U+10FFFF), or 0 when it is none or text is empty.
std::size_t Utf8SequenceLength(std::string_view text);

bool IsUtf8(std::string_view text);

}  // namespace disktest::cli
