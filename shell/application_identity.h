// What the window program tells the desktop about itself: name, version, icon.
#pragma once

namespace disktest::shell {

// The file and product version; the desktop file carries the same.
inline constexpr const char* FileVersion = DISKTEST_FILE_VERSION;
// The application icon, a 32 x 32 picture in 16 colours, in the program's resources.
inline constexpr const char* MainIconResource = ":/MAINICON";

// Gives the application object its name, version, desktop file and icon; after it exists.
void DescribeApplication();

}  // namespace disktest::shell
