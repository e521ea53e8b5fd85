#include "command_line_size.h"

#include <cstring>

#include "size_text.h"

namespace disktest {

std::int64_t CommandLineSize(const char* commandLine) {
  if (commandLine == nullptr || commandLine[0] != '"') return 0;
  const char* closingQuote = std::strchr(commandLine + 1, '"');
  if (closingQuote == nullptr) return 0;
  const char* rest = closingQuote + 1;
  while (*rest == ' ' || *rest == '/') ++rest;
  return ParseSizeText(rest);
}

}  // namespace disktest
