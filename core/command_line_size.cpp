/*
 * Builds one command line from the arguments and reads the size back out of it, using the quotes
 * around the program path to find where the path ends.
 */
#include "core/command_line_size.h"

#include <cstring>

#include "core/size_text.h"

namespace disktest {

std::string CommandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (i == 0) {
      // A double quote inside the path would end it early and hide the arguments after it.
      text += '"';
      for (const char* c = argv[0]; *c != '\0'; ++c) {
        if (*c != '"') text += *c;
      }
      text += '"';
    } else {
      text += ' ';
      text += argv[i];
    }
  }
  return text;
}

std::int64_t CommandLineSize(const char* commandLine) {
  if (commandLine == nullptr || commandLine[0] != '"') return 0;
  // The search starts past the opening quote, which would otherwise match itself. From "disktest"
  // /4G the rest is a blank and /4G.
  const char* closingQuote = std::strchr(commandLine + 1, '"');
  if (closingQuote == nullptr) return 0;
  return CommandLineSizeArgument(closingQuote + 1);
}

std::int64_t CommandLineSizeArgument(const char* argument) {
  if (argument == nullptr) return 0;
  while (*argument == ' ' || *argument == '/') ++argument;
  return ParseSizeText(argument);
}

}  // namespace disktest
