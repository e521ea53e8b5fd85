/*
 * Creates a uniquely named directory, enters it, and on destruction goes back and deletes it. The
 * current directory belongs to the whole process, so objects must be nested, not interleaved.
 */
#include "scratch_dir.h"

#include <unistd.h>

#include <stdexcept>
#include <string>

namespace disktest::testing {

ScratchDir::ScratchDir() : ScratchDir(std::filesystem::temp_directory_path()) {}

ScratchDir::ScratchDir(const std::filesystem::path& base)
    : previous_(std::filesystem::current_path()) {
  std::string pattern = (base / "disktest-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The process leaves the directory before it is removed, so its current directory stays valid.
  std::filesystem::current_path(previous_, ignored);
  // Read-only files and folders that a test made must not stop the clean-up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // A folder gains its owner's rights before the iterator steps into it.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace disktest::testing
