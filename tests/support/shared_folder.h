// A folder every user may write in, as /tmp is, and links planted in it by another user: where a
// hostile local user waits for root to write a file.
#pragma once

#include <filesystem>

namespace disktest::testing {

// Makes folder world-writable with the sticky bit (mode 1777) and lets every user pass through
// its parents up to the scratch folder's own parent.
void MakeSharedFolder(const std::filesystem::path& folder);

// Plants at link a symbolic link to target: as the user nobody (setpriv) when the test runs as
// root, as a hostile user would; by the test itself otherwise. True when the link stands.
bool PlantLink(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace disktest::testing
