/*
 * Checks the text shown for the current directory: whole while it fits a buffer of
 * CaptionBufferSize with one place to spare, otherwise its end behind an ellipsis, and a fixed
 * text once the directory is gone. The tests change the current directory of the whole process and
 * rely on ScratchDir to start them inside a new one.
 */
#include "core/directory_caption.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::ScratchDir;

TEST(DirectoryCaption, ShowsTheCurrentDirectory) {
  ScratchDir dir;
  EXPECT_EQ(CurrentDirectoryCaption(), dir.Path().string());
}

// Folders nested below the scratch directory until the path has at least length characters.
std::filesystem::path NestTo(const std::filesystem::path& top, std::size_t length,
                             const std::string& name) {
  std::filesystem::path path = top;
  while (path.string().size() < length) path /= name;
  std::filesystem::create_directories(path);
  return path;
}

TEST(DirectoryCaption, APathThatJustFitsShowsWhole) {
  ScratchDir dir;
  std::filesystem::path path = NestTo(dir.Path(), CaptionBufferSize - 100, std::string(9, 'd'));
  // The first 1 is the place kept free in the buffer and the second the separator that /= adds, so
  // the path comes out at exactly the longest length that fits.
  path /= std::string(CaptionBufferSize - 1 - path.string().size() - 1, 'e');
  std::filesystem::create_directory(path);
  std::filesystem::current_path(path);
  ASSERT_EQ(path.string().size(), CaptionBufferSize - 1);
  EXPECT_EQ(CurrentDirectoryCaption(), path.string());
}

TEST(DirectoryCaption, ALongerPathShowsItsEndAfterAnEllipsis) {
  ScratchDir dir;
  const std::filesystem::path path = NestTo(dir.Path(), 2000, "文件夹");
  std::filesystem::current_path(path);
  const std::string caption = CurrentDirectoryCaption();
  EXPECT_LE(caption.size(), CaptionBufferSize - 1);
  EXPECT_GE(caption.size(), CaptionBufferSize - 4);
  EXPECT_EQ(caption.substr(0, 3), "...");
  // Cut on a character boundary: what follows the ellipsis is the end of the path.
  const std::string tail = caption.substr(3);
  // UTF-8 bytes of the form 10xxxxxx continue a character, so the tail must not begin with one.
  EXPECT_NE(static_cast<unsigned char>(tail[0]) & 0xC0, 0x80);
  EXPECT_EQ(path.string().substr(path.string().size() - tail.size()), tail);
}

TEST(DirectoryCaption, ARemovedCurrentDirectoryIsShownAsUnknown) {
  ScratchDir dir;
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  // Linux lets a directory be removed while it is current; the path is absolute because relative
  // names no longer lead anywhere.
  std::filesystem::remove(dir.Path() / "gone");
  EXPECT_EQ(CurrentDirectoryCaption(), UnknownDirectoryCaption);
}

}  // namespace
}  // namespace disktest
