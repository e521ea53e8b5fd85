// What the window program tells the desktop about itself: name, version, icon.
#pragma once

namespace disktest::shell {

// The version record: file and product version, and its comment.
inline constexpr const char* FileVersion = DISKTEST_FILE_VERSION;
inline constexpr const char* VersionComments = "2010-1-8";
// The application icon, a 32 x 32 picture in 16 colours, in the program's resources.
inline constexpr const char* MainIconResource = ":/MAINICON";

// Gives the application object its name, version, desktop file and icon; after it exists.
void DescribeApplication();

}  // namespace disktest::shell
