// The size that the window program takes from its command line.
#pragma once

#include <cstdint>
#include <string>

namespace disktest {

// The program's command line as one text: argv[0] in double quotes (any double quote in it left
// out), then the other arguments joined by blanks.
std::string CommandLineText(int argc, const char* const* argv);

// The size text after the double-quoted program path, past any blanks and slashes, parsed as a
// size text. 0 (attended mode) when the line is null, does not begin with a double quote or
// never closes it, or when the rest parses to 0. Any other value, negative too, is unattended.
std::int64_t CommandLineSize(const char* commandLine);

// The size argument as CommandLineSize reads what follows the program path: past any blanks and
// slashes, parsed as a size text ("/4G" is 4 GiB). 0 for null.
std::int64_t CommandLineSizeArgument(const char* argument);

}  // namespace disktest
