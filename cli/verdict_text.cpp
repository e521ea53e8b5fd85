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
  } else {
    lines.push_back("verdict: " + Blocks(report.CheckedBytes(), blockSize) + " checked, " +
                    Blocks(report.OkBytes(), blockSize) + " OK");
  }
  if (report.LostBytes() == 0) return lines;
  lines.push_back("  lost " + Grouped(report.LostBytes()) + " bytes:");
  for (const DamageClass kind : AllDamageClasses) {
    if (report.ClassBytes(kind) == 0) continue;
    lines.push_back("    " + std::string(DamageClassName(kind)) + " " +
                    Grouped(report.ClassBytes(kind)) + " bytes");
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
