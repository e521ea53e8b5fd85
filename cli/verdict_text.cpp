#include "cli/verdict_text.h"

#include "core/human_size.h"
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

std::string LostKinds(const DamageReport& report) {
  std::string kinds;
  for (const DamageClass kind : AllDamageClasses) {
    if (report.ClassBytes(kind) == 0) continue;
    kinds += (kinds.empty() ? "" : ", ") + std::string(DamageClassName(kind));
  }
  return kinds;
}

std::string FakeLine(const CapacityVerdict& verdict, const MediumSize& medium) {
  std::string line = "bottom line: the medium is fake: ";
  if (!medium.holdsBytes) {
    line += "nothing written beyond " + BytesInUnits(verdict.lostFromOffset) +
            " of the check file came back";
    if (medium.announcedBytes) line += "; it announces " + BytesInUnits(*medium.announcedBytes);
    return line + "; how much it holds needs a record of the write (disktest-cli check)";
  }
  line += "it holds " + BytesInUnits(*medium.holdsBytes);
  if (medium.announcedBytes) {
    line += " of the " + BytesInUnits(*medium.announcedBytes) + " it announces";
  }
  return line + ": use at most " + Grouped(*medium.holdsBytes) + " bytes";
}

// What the verify could not see, said beside a bottom line of no damage.
std::string Caveats(const DamageReport& report) {
  std::string caveats;
  if (report.MayHaveReadCache()) {
    caveats += "; but the verify may have read the system's cache, not the medium";
  }
  if (report.ZerosOnly()) caveats += "; but a pattern of zeros cannot show data that was zeroed";
  return caveats;
}

std::string BottomLine(const DamageReport& report, const MediumSize& medium) {
  if (const auto capacity = report.Capacity()) return FakeLine(*capacity, medium);
  if (report.LostBytes() != 0) {
    const std::string lost =
        report.LostBytesExact() == report.LostBytes()
            ? BytesInUnits(report.LostBytes())
            : BytesInUnits(report.LostBytesExact()) + " to the word, in " +
                  Grouped(report.LostBytes()) + " bytes of damaged blocks";
    return "bottom line: data lost: " + lost + ": " + LostKinds(report);
  }
  if (report.ComparedBytes() == 0) {
    return "bottom line: nothing compared: a block of " + Grouped(report.BlockSize()) +
           " bytes holds no whole 32-bit word, so no damage could be seen";
  }
  const std::string compared =
      report.ComparedBytes() == report.CheckedBytes()
          ? BytesInUnits(report.CheckedBytes()) + " checked"
          : BytesInUnits(report.ComparedBytes()) + " compared";
  return "bottom line: no damage: all " + compared + " came back as written" + Caveats(report);
}

std::string CapacityText(const CapacityVerdict& verdict) {
  if (verdict.kind == CapacityVerdict::Kind::Wraps) {
    return "  capacity: the medium wraps around: it holds " + BytesInUnits(verdict.realBytes) +
           ", and later blocks overwrote the data from offset " +
           Grouped(verdict.lostFromOffset) + " of the check file on";
  }
  return "  capacity: the medium drops data: nothing written from offset " +
         BytesInUnits(verdict.lostFromOffset) + " of the check file on came back";
}

std::string SizeText(CapacityVerdict::Kind kind, const MediumSize& medium) {
  std::string line = "  size: ";
  line += medium.announcedBytes
              ? "the file system announces " + BytesInUnits(*medium.announcedBytes)
              : "the file system's size is not known";
  if (!medium.holdsBytes) return line + "; what the medium holds needs a record of the write";
  line += "; the medium holds " + BytesInUnits(*medium.holdsBytes);
  if (kind == CapacityVerdict::Kind::Drops && medium.besideAtWrite) {
    line += ", " + Grouped(*medium.besideAtWrite) + " bytes of them in use beside the check file";
  }
  return line;
}

}  // namespace

std::vector<std::string> VerdictText(const RunOutcome& outcome,
                                     std::optional<std::int64_t> totalSize,
                                     const MediumSize& medium) {
  const DamageReport& report = *outcome.damage;
  const std::int64_t blockSize = report.BlockSize();
  std::vector<std::string> lines;
  if (report.CheckedBytes() != 0 || report.LostBytes() != 0) {
    lines.push_back(BottomLine(report, medium));
  }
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
  if (const auto capacity = report.Capacity()) {
    lines.push_back(CapacityText(*capacity));
    lines.push_back(SizeText(capacity->kind, medium));
  }
  return lines;
}

}  // namespace disktest::cli
