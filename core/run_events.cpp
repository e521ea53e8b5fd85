#include "core/run_events.h"

#include <cstdio>

#include "core/size_text.h"

namespace disktest {
namespace {

// Two grouped numbers, two eight-digit values and the fixed text fit with room to spare.
constexpr std::size_t damageLineSize = 128;

}  // namespace

std::string DamageLine(const DamagedBlock& block) {
  GroupedText blockText;
  GroupedText wordText;
  char line[damageLineSize];
  std::snprintf(line, sizeof line, "FileBuff Error At: %s(%08X) %s(%08X)",
                FormatGrouped(block.offset, blockText.data()), block.expected,
                FormatGrouped(block.wordOffset, wordText.data()), block.found);
  return line;
}

}  // namespace disktest
