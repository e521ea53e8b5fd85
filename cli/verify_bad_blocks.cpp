/*
 * Turns a report's damaged stretches into block numbers in the caller's unit and puts them, as a
 * bad-block list, in a file that is replaced whole.
 */
#include "cli/verify_bad_blocks.h"

#include "cli/probe_bad_blocks.h"
#include "core/size_text.h"
#include "platform/host/file_replacement.h"

namespace disktest::cli {

std::vector<std::int64_t> DamagedBlockNumbers(const DamageReport& report, std::int64_t unit) {
  std::vector<std::int64_t> numbers;
  for (const DamageExtent& extent : report.Extents()) {
    // The - 1 keeps a stretch that ends on a boundary from naming the block after it. In units of
    // 1024, 1024 bytes at offset 1536 give blocks 1 and 2; a further 512 bytes at 2560 lie in
    // block 2 again and add nothing.
    const std::int64_t last = (extent.offset + extent.bytes - 1) / unit;
    // The extents come in the order of their offsets, and a unit may be shared by two.
    for (std::int64_t number = extent.offset / unit; number <= last; ++number) {
      if (numbers.empty() || numbers.back() < number) numbers.push_back(number);
    }
  }
  return numbers;
}

bool WriteDamagedBlockList(const std::string& path, const DamageReport& report,
                           std::int64_t unit, TerminalOutput& output) {
  // A partial list is still written and still returns true, so this note is the only sign that it
  // is incomplete.
  if (report.ExtentsDropped() != 0) {
    output.Note("disktest-cli: the bad-block list " + path + " names the blocks of the first " +
                Grouped(static_cast<std::int64_t>(report.Extents().size())) +
                " damaged stretches only");
  }
  const std::string text = BadBlockListText(DamagedBlockNumbers(report, unit));
  if (const auto failure = linux_host::ReplaceFile(path, text)) {
    output.Note("disktest-cli: cannot write the bad-block list " + path + ": " +
                linux_host::DescribeFailure(*failure));
    return false;
  }
  return true;
}

}  // namespace disktest::cli
