#include "core/medium_size.h"

namespace disktest {

MediumSize MediumSizeOf(const RunOutcome& outcome, std::optional<std::int64_t> announcedAtVerify) {
  MediumSize size;
  size.announcedBytes = announcedAtVerify;
  if (const auto& volume = outcome.volumeAtWrite) {
    size.announcedBytes = volume->announcedBytes;
    size.besideAtWrite = volume->announcedBytes - volume->freeBytes;
  }
  if (!outcome.damage) return size;
  const auto capacity = outcome.damage->Capacity();
  if (!capacity) return size;
  if (capacity->kind == CapacityVerdict::Kind::Wraps) {
    size.holdsBytes = capacity->realBytes;
  } else if (size.besideAtWrite) {
    // The file system's records and the other files take their part of the medium, the check
    // file's data that came back the rest: the sum is the medium's size, give or take how the
    // file system laid the file out.
    size.holdsBytes = *size.besideAtWrite + capacity->lostFromOffset;
  }
  return size;
}

}  // namespace disktest
