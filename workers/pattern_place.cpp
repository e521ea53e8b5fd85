/*
 * Opens the check file or device that holds a test's pattern, and works out how much of a device
 * to cover. On failure both functions tell the run and mark its outcome before they return empty,
 * so a caller need not report it again.
 */
#include "workers/pattern_place.h"

#include "workers/block_pattern.h"

namespace disktest {

platform::File OpenPatternPlace(RunContext& run, PatternUse use, const char* caption) {
  constexpr const char* failed = "Open File Error !";
  if (run.Pattern() == PatternPlace::CheckFile) {
    // Only Write creates or truncates the file; any other use needs one that exists, and its
    // contents stay.
    auto file = run.Host().OpenCheckFile(CheckFilePath(run.CheckFolder()),
                                         use == PatternUse::Write
                                             ? platform::CheckFileOpening::CreateOrTruncate
                                             : platform::CheckFileOpening::Existing,
                                         run.Open());
    if (file) return std::move(*file);
    run.TellSystemFailure(FailureKind::OpenFile, caption, failed, file.Error());
  } else {
    // The verify only reads: the device is opened read-only, and still claimed, so that nothing
    // mounts it while it is compared.
    auto device = run.Host().OpenDevice(
        run.TargetPath(), {run.Open(), use != PatternUse::Verify, use == PatternUse::ReadWrite});
    if (device) return std::move(*device);
    run.TellRefusal(caption, failed, device.Error());
  }
  run.Outcome().openFailed = true;
  return nullptr;
}

std::optional<std::int64_t> DeviceExtent(RunContext& run, platform::OpenFile& device,
                                         const char* caption, const char* text) {
  const auto size = device.Size();
  if (!size) {
    run.TellSystemFailure(FailureKind::Measure, caption, text, size.Error());
    run.Outcome().measureFailed = true;
    return std::nullopt;
  }
  // Records the full size even where the limit below shortens the extent.
  run.Outcome().volumeAtWrite = VolumeAtWrite{*size, *size};
  // A limit of 0 means none. For a device of 1000 bytes, a limit of 400 gives 400 and one of 4000
  // gives 1000.
  return run.SizeLimit() != 0 && *size > run.SizeLimit() ? run.SizeLimit() : *size;
}

}  // namespace disktest
