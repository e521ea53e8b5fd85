#include "cli/verdict_text.h"

#include "core/size_text.h"

namespace disktest::cli {
namespace {

std::string Blocks(std::int64_t bytes, std::int64_t blockSize) {
  const std::int64_t blocks = bytes / blockSize;
  return Grouped(bytes) + " bytes (" + Grouped(blocks) + (blocks == 1 ? " block)" : " blocks)");
}

std::string NothingVerified(const RunOutcome& outcome, const DamageReport& report,
                            std::optional<std::int64_t> totalSize) {
  if (outcome.openFailed) return "the check file could not be opened";
  if (outcome.measureFailed) return "the size of the check file is unknown";
  if (totalSize && *totalSize < report.BlockSize()) {
    return "the check file holds no whole block of " + Grouped(report.BlockSize()) + " bytes";
  }
  return "no block was read";
}

std::string CapacityText(const CapacityVerdict& verdict) {
  if (verdict.kind == CapacityVerdict::Kind::Wraps) {
    return "  capacity: the medium wraps around: it holds " + Grouped(verdict.realBytes) +
           " bytes, and later blocks overwrote the data from offset " +
           Grouped(verdict.lostFromOffset) + " on";
  }
  return "  capacity: the medium drops what lies beyond " + Grouped(verdict.realBytes) +
         " bytes: nothing written from offset " + Grouped(verdict.lostFromOffset) +
         " on came back";
}

}  // namespace

std::vector<std::string> VerdictText(const RunOutcome& outcome,
                                     std::optional<std::int64_t> totalSize) {
  const DamageReport& report = *outcome.damage;
  const std::int64_t blockSize = report.BlockSize();
  std::vector<std::string> lines;
  if (report.CheckedBytes() == 0) {
    lines.push_back("verdict: nothing was verified: " +
                    NothingVerified(outcome, report, totalSize));
  } else if (report.ComparedBytes() == 0) {
    lines.push_back("verdict: nothing was compared: " + Blocks(report.CheckedBytes(), blockSize) +
                    " read, but a block of " + Grouped(blockSize) +
                    " bytes holds no whole 32-bit word");
  } else {
    lines.push_back("verdict: " + Blocks(report.CheckedBytes(), blockSize) + " checked, " +
                    Blocks(report.OkBytes(), blockSize) + " OK");
  }
  if (report.MayHaveReadCache()) {
    lines.push_back("  may have read the system's cache, not the medium: the check file's cached "
                    "pages could not all be dropped");
  }
  if (report.ZerosOnly()) {
    lines.push_back("  the zero class could not be seen: an increment of 0 (mod 2^32) writes only "
                    "zeros, which a medium that lost the data also gives back");
  }
  if (report.ComparedBytes() != report.CheckedBytes() ||
      report.LostBytesExact() != report.LostBytes()) {
    lines.push_back("  exactly: " + Grouped(report.ComparedBytes()) + " bytes compared, " +
                    Grouped(report.GoodBytesExact()) + " as written, lost " +
                    Grouped(report.LostBytesExact()) + " bytes (to the word; unreadable to the "
                    "sector)");
  }
  if (report.LostBytes() == 0) return lines;
  lines.push_back("  lost " + Grouped(report.LostBytes()) + " bytes:");
  for (const DamageClass kind : AllDamageClasses) {
    if (report.ClassBytes(kind) == 0) continue;
    lines.push_back("    " + std::string(DamageClassName(kind)) + " " +
                    Grouped(report.ClassBytes(kind)) + " bytes");
  }
  if (report.ChangedBits() != 0) {
    lines.push_back("    changed data: " + Grouped(report.ChangedBits()) + " bits in " +
                    Grouped(report.ChangedWords()) + " words");
  }
  lines.push_back("  first damaged block at offset " + Grouped(*report.FirstDamagedOffset()) +
                  ", last at offset " + Grouped(*report.LastDamagedOffset()));
  if (report.ExtentsDropped() != 0) {
    lines.push_back("  " + Grouped(report.ExtentsDropped()) +
                    " damaged stretches beyond the first " +
                    Grouped(static_cast<std::int64_t>(DamageReport::ExtentLimit)) +
                    " are counted only");
  }
  if (const auto capacity = report.Capacity()) lines.push_back(CapacityText(*capacity));
  return lines;
}

}  // namespace disktest::cli
