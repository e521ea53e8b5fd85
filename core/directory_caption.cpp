/*
 * Turns the current folder's path into caption text of at most 1,023 bytes.
 */
#include "core/directory_caption.h"

#include <optional>
#include <string_view>

#include "platform/current_folder.h"

namespace disktest {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string ShortenedFromTheFront(const std::string& path) {
  constexpr std::string_view ellipsis = "...";
  // Keeps the last 1,020 bytes: a path of 1,500 starts at 480, then skips any continuation bytes.
  // The caller passes only paths of 1,024 bytes or more, so the unsigned subtraction cannot wrap.
  std::size_t from = path.size() - (CaptionBufferSize - 1 - ellipsis.size());
  while (from < path.size() && IsContinuationByte(path[from])) ++from;
  return std::string(ellipsis) + path.substr(from);
}

}  // namespace

std::string CurrentDirectoryCaption() {
  const std::optional<std::string> path = platform::CurrentFolder();
  if (!path || path->empty()) return UnknownDirectoryCaption;
  if (path->size() < CaptionBufferSize) return *path;
  return ShortenedFromTheFront(*path);
}

}  // namespace disktest
