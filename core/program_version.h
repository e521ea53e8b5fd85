// The program's version, as --version prints it and the JSON summary and the package carry it.
#pragma once

#include <string_view>

namespace disktest {

// Major.minor.patch of the version record (the window's file version adds a fourth, build part).
inline constexpr std::string_view ProgramVersion = DISKTEST_VERSION;

}  // namespace disktest
