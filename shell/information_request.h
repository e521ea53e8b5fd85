// What the window program answers without opening a window: --help and --version.
#pragma once

#include <optional>
#include <ostream>

namespace disktest::shell {

// When the only argument is --help or --version, prints the help or the version on out and
// returns the exit status, 0. Any other command line is the window's: none.
std::optional<int> AnswerInformationRequest(int argc, const char* const* argv, std::ostream& out);

}  // namespace disktest::shell
