#include "core/directory_caption.h"

#include <array>
#include <string_view>

#include "platform/win_api.h"

namespace disktest {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string ShortenedFromTheFront(const std::string& path) {
  constexpr std::string_view ellipsis = "...";
  std::size_t from = path.size() - (CaptionBufferSize - 1 - ellipsis.size());
  while (from < path.size() && IsContinuationByte(path[from])) ++from;
  return std::string(ellipsis) + path.substr(from);
}

}  // namespace

std::string CurrentDirectoryCaption() {
  std::array<char, CaptionBufferSize> buffer{};
  const win::DWORD length = win::GetCurrentDirectoryA(CaptionBufferSize, buffer.data());
  if (length == 0) return UnknownDirectoryCaption;
  if (length < CaptionBufferSize) return std::string(buffer.data(), length);

  // Too long for the buffer: length is the size it needs. Read it whole to show its end.
  std::string whole(length, '\0');
  const win::DWORD again = win::GetCurrentDirectoryA(length, whole.data());
  if (again == 0 || again >= length) return UnknownDirectoryCaption;
  whole.resize(again);
  return ShortenedFromTheFront(whole);
}

}  // namespace disktest
