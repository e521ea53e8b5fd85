/*
 * Sets up a world-writable folder and plants symbolic links in it, under another user's identity
 * when that is possible.
 */
#include "shared_folder.h"

#include <unistd.h>

#include <system_error>

#include "process_runner.h"

namespace disktest::testing {

namespace fs = std::filesystem;

void MakeSharedFolder(const fs::path& folder) {
  fs::create_directories(folder);
  // Set separately because the umask would take bits away from the mode at creation.
  fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
  // mkdtemp makes the scratch folder 0700: nobody could not reach the shared folder.
  for (fs::path up = folder.parent_path(); up.has_relative_path(); up = up.parent_path()) {
    std::error_code ignored;
    // Others may pass through a parent but gain no right to list it.
    fs::permissions(up, fs::perms::others_exec, fs::perm_options::add, ignored);
    if (up == fs::temp_directory_path()) break;
  }
}

bool PlantLink(const fs::path& target, const fs::path& link) {
  if (::geteuid() == 0) {
    RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                "/bin/ln", "-s", target.string(), link.string()},
               {}, 20000);
  } else {
    std::error_code ignored;
    fs::create_symlink(target, link, ignored);
  }
  std::error_code error;
  // symlink_status does not follow the link, so one whose target does not exist still counts.
  return fs::is_symlink(fs::symlink_status(link, error));
}

}  // namespace disktest::testing
