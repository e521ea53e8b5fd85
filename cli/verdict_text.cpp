/*
 * Turns the counts of a finished verify into lines for a person, without touching the medium or
 * changing the report. VerdictText leads with one bottom line, chosen by how grave the finding is,
 * then adds detail in a fixed order and stops early when no bytes were lost. The damage report
 * gives two measures, whole damaged blocks and bytes exact to the word, and the lines show both
 * where they differ. The medium's size comes in separately and may be partly unknown, so the texts
 * built on it leave out or name what is missing.
 */
#include "cli/verdict_text.h"

#include "core/human_size.h"
#include "core/size_text.h"

namespace disktest::cli {
namespace {

// The division drops a remainder: 10000 bytes in blocks of 4096 read as 2 blocks. blockSize must
// not be 0.
std::string Blocks(std::int64_t bytes, std::int64_t blockSize) {
  const std::int64_t blocks = bytes / blockSize;
  return Grouped(bytes) + " bytes (" + Grouped(blocks) + (blocks == 1 ? " block)" : " blocks)");
}

// What the pattern went over, as the verdict names it.
std::string Named(PatternPlace place) {
  return place == PatternPlace::Device ? "the device" : "the check file";
}

// The causes are tried from the earliest on, so the one named is the first that kept the check
// from reading: a target that did not open is not described by its size.
std::string NothingVerified(const RunOutcome& outcome, const DamageReport& report,
                            std::optional<std::int64_t> totalSize, const std::string& target) {
  if (outcome.openFailed) return target + " could not be opened";
  if (outcome.measureFailed) return "the size of " + target + " is unknown";
  if (totalSize && *totalSize < report.BlockSize()) {
    return target + " holds no whole block of " + Grouped(report.BlockSize()) + " bytes";
  }
  return "no block was read";
}

std::string LostKinds(const DamageReport& report) {
  std::string kinds;
  for (const DamageClass kind : AllDamageClasses) {
    // Empty kinds are skipped before the separator is chosen, so the first kind named gets no
    // comma before it.
    if (report.ClassBytes(kind) == 0) continue;
    kinds += (kinds.empty() ? "" : ", ") + std::string(DamageClassName(kind));
  }
  return kinds;
}

std::string FakeLine(const CapacityVerdict& verdict, const MediumSize& medium,
                     const std::string& target) {
  std::string line = "bottom line: the medium is fake: ";
  // Without holdsBytes the one firm figure is the offset from which nothing came back, so this
  // form gives no limit for use.
  if (!medium.holdsBytes) {
    line += "nothing written beyond " + BytesInUnits(verdict.lostFromOffset) + " of " + target +
            " came back";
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

// The order of the tests decides which finding wins: a capacity verdict outranks the loss it
// explains, loss outranks the rest, and "no damage" is reached only when something was compared.
// VerdictText calls this only if bytes were checked or lost; otherwise a compared count of 0 would
// be blamed on the block size.
std::string BottomLine(const DamageReport& report, const MediumSize& medium,
                       const std::string& target) {
  if (const auto capacity = report.Capacity()) return FakeLine(*capacity, medium, target);
  if (report.LostBytes() != 0) {
    // With one wrong word in a block of 4096 bytes, the exact loss is 4 bytes and the loss by
    // blocks 4096. Both are given when they differ.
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
  // When fewer bytes were compared than checked, the line claims only the compared ones.
  const std::string compared =
      report.ComparedBytes() == report.CheckedBytes()
          ? BytesInUnits(report.CheckedBytes()) + " checked"
          : BytesInUnits(report.ComparedBytes()) + " compared";
  return "bottom line: no damage: all " + compared + " came back as written" + Caveats(report);
}

std::string CapacityText(const CapacityVerdict& verdict, const std::string& target) {
  // A wrap has its own figure for the size, realBytes, apart from the offset where the loss
  // starts. A drop gives only that offset here, and SizeText adds what is known of the size.
  if (verdict.kind == CapacityVerdict::Kind::Wraps) {
    return "  capacity: the medium wraps around: it holds " + BytesInUnits(verdict.realBytes) +
           ", and later blocks overwrote the data from offset " +
           Grouped(verdict.lostFromOffset) + " of " + target + " on";
  }
  return "  capacity: the medium drops data: nothing written from offset " +
         BytesInUnits(verdict.lostFromOffset) + " of " + target + " on came back";
}

std::string SizeText(CapacityVerdict::Kind kind, const MediumSize& medium, PatternPlace place) {
  // A check file's medium is announced by its file system, a device by itself.
  const std::string announcer = place == PatternPlace::Device ? "the device" : "the file system";
  std::string line = "  size: ";
  line += medium.announcedBytes
              ? announcer + " announces " + BytesInUnits(*medium.announcedBytes)
              : announcer + "'s size is not known";
  // The offset of a loss counts from the start of the target, so for a check file it cannot stand
  // in for the size of the medium.
  if (!medium.holdsBytes) return line + "; what the medium holds needs a record of the write";
  line += "; the medium holds " + BytesInUnits(*medium.holdsBytes);
  // For a drop, other data in use at the write is part of holdsBytes, so that figure can be larger
  // than the offset at which the loss begins.
  if (kind == CapacityVerdict::Kind::Drops && medium.besideAtWrite) {
    line += ", " + Grouped(*medium.besideAtWrite) + " bytes of them in use beside " + Named(place);
  }
  return line;
}

}  // namespace

std::vector<std::string> VerdictText(const RunOutcome& outcome,
                                     std::optional<std::int64_t> totalSize,
                                     const MediumSize& medium, PatternPlace place) {
  const DamageReport& report = *outcome.damage;
  const std::string target = Named(place);
  const std::int64_t blockSize = report.BlockSize();
  std::vector<std::string> lines;
  // Either count is enough for a bottom line, so loss is told even when no byte counts as checked.
  // With neither, the verdict line below gives the reason.
  if (report.CheckedBytes() != 0 || report.LostBytes() != 0) {
    lines.push_back(BottomLine(report, medium, target));
  }
  // Three depths are told apart: nothing checked, checked without one whole word to compare, and
  // compared. Only the last names an OK count, since the others have no ground for one.
  if (report.CheckedBytes() == 0) {
    lines.push_back("verdict: nothing was verified: " +
                    NothingVerified(outcome, report, totalSize, target));
  } else if (report.ComparedBytes() == 0) {
    lines.push_back("verdict: nothing was compared: " + Blocks(report.CheckedBytes(), blockSize) +
                    " read, but a block of " + Grouped(blockSize) +
                    " bytes holds no whole 32-bit word");
  } else {
    lines.push_back("verdict: " + Blocks(report.CheckedBytes(), blockSize) + " checked, " +
                    Blocks(report.OkBytes(), blockSize) + " OK");
  }
  if (report.MayHaveReadCache()) {
    lines.push_back("  may have read the system's cache, not the medium: " + target +
                    "'s cached pages could not all be dropped");
  }
  if (report.ZerosOnly()) {
    lines.push_back("  the zero class could not be seen: an increment of 0 (mod 2^32) writes only "
                    "zeros, which a medium that lost the data also gives back");
  }
  // The block figures suffice while both measures agree. In 8192 checked bytes with a single wrong
  // word, 4096 are lost by blocks but 4 exactly, so this line appears.
  if (report.ComparedBytes() != report.CheckedBytes() ||
      report.LostBytesExact() != report.LostBytes()) {
    lines.push_back("  exactly: " + Grouped(report.ComparedBytes()) + " bytes compared, " +
                    Grouped(report.GoodBytesExact()) + " as written, lost " +
                    Grouped(report.LostBytesExact()) + " bytes (to the word; unreadable to the "
                    "sector)");
  }
  // The lines from here on describe damage. The return also keeps the first and last damaged
  // offsets, which are dereferenced without a test, from being asked of a report with no loss.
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
  // The byte totals above take these stretches in; only their places were not kept.
  if (report.ExtentsDropped() != 0) {
    lines.push_back("  " + Grouped(report.ExtentsDropped()) +
                    " damaged stretches beyond the first " +
                    Grouped(static_cast<std::int64_t>(DamageReport::ExtentLimit)) +
                    " are counted only");
  }
  if (const auto capacity = report.Capacity()) {
    lines.push_back(CapacityText(*capacity, target));
    lines.push_back(SizeText(capacity->kind, medium, place));
  }
  return lines;
}

}  // namespace disktest::cli
