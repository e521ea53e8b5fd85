/*
 * Writes the blocks saved in an undo file back to their device or image file. RestoreUndoFile
 * starts from the file alone: it reads and parses it, opens the target it names and hands over to
 * PutBackSaved, which a finished probe calls directly with its own copy and its open handle. The
 * size is checked before the first write, and the undo file is removed only once every block is
 * back, so a failed restore can be tried again.
 */
#include "cli/probe_restore.h"

#include <cstring>
#include <filesystem>
#include <variant>
#include <vector>

#include "cli/probe_target.h"
#include "core/size_text.h"
#include "workers/undo_file.h"
#include "workers/undo_restore.h"

namespace disktest::cli {
namespace {

std::string ProblemText(UndoProblem problem) {
  switch (problem) {
    case UndoProblem::NotAnUndoFile:
      return "is not an undo file of disktest-cli probe";
    case UndoProblem::Corrupt:
      return "is damaged before its last record";
    case UndoProblem::OutOfMemory:
      return "does not fit in memory";
  }
  return {};
}

// Each text continues a message that has just named the block's offset and the target.
std::string StepText(UndoRestoreFailure::Step step) {
  switch (step) {
    case UndoRestoreFailure::Step::Write:
      return "could not be written back";
    case UndoRestoreFailure::Step::Flush:
      return "could not be flushed";
    case UndoRestoreFailure::Step::Read:
      return "could not be read back";
    case UndoRestoreFailure::Step::Compare:
      return "read back other data than was put back";
  }
  return {};
}

}  // namespace

std::string ReasonOf(const platform::SystemError& error) {
  // The errno text is preferred; the text of the kind serves where no errno was recorded.
  if (error.errnoValue != 0) return std::strerror(error.errnoValue);
  const std::string text = platform::KindText(error.kind);
  // Keeps the part before the first carriage return, so the reason stays on one line. Without one,
  // find gives npos and substr returns the whole text.
  return text.substr(0, text.find('\r'));
}

bool RestoreUndoFile(platform::Host& host, const std::string& path,
                     const std::optional<std::string>& expectedTarget, std::ostream& err) {
  // Declared outside the inner block, whose end closes the undo file before the target is opened.
  std::vector<std::byte> bytes;
  {
    auto file = host.OpenCheckFile(path, platform::CheckFileOpening::Existing, {});
    if (!file) {
      err << "disktest-cli: cannot open the undo file " << path << ": "
          << ReasonOf(file.Error()) << "\n";
      return false;
    }
    const auto size = (*file)->Size();
    if (!size) {
      err << "disktest-cli: cannot read the undo file " << path << "\n";
      return false;
    }
    bytes.resize(static_cast<std::size_t>(*size));
    const auto read = (*file)->ReadAt(0, bytes);
    // A read shorter than the size counts as a failure too, so a partly filled buffer is not
    // parsed.
    if (!read || *read != bytes.size()) {
      err << "disktest-cli: cannot read the undo file " << path << "\n";
      return false;
    }
  }
  auto parsed = ParseUndoFile(bytes);
  if (const auto* problem = std::get_if<UndoProblem>(&parsed)) {
    err << "disktest-cli: " << path << " " << ProblemText(*problem) << ": nothing was written\n";
    return false;
  }
  const UndoContents& contents = std::get<UndoContents>(parsed);
  // Compared before the target is opened, so a mismatch touches no device.
  if (expectedTarget && *expectedTarget != contents.target.name) {
    err << "disktest-cli: " << path << " belongs to " << contents.target.name << ", not to "
        << *expectedTarget << ": nothing was written\n";
    return false;
  }
  bool throughCache = false;
  auto opened = OpenProbeTarget(host, contents.target.name, {.unbuffered = true});
  // Only the refusal of unbuffered I/O is worth a second try; after another refusal the error goes
  // straight to the message below.
  if (!opened && RefusesUnbuffered(opened.Error())) {
    throughCache = true;
    opened = OpenProbeTarget(host, contents.target.name, {});
  }
  if (!opened) {
    err << "disktest-cli: cannot restore " << contents.target.name << ": "
        << RefusalText(opened.Error()) << ": nothing was written\n";
    return false;
  }
  return PutBackSaved(contents, path, {opened->get(), throughCache}, err);
}

bool PutBackSaved(const UndoContents& contents, const std::string& path, HeldTarget held,
                  std::ostream& err) {
  platform::OpenFile& target = *held.file;
  // The size must be equal, not just large enough: a device name can lead to another medium after
  // a replug, and writing there would destroy its data.
  const auto size = target.Size();
  if (!size || *size != contents.target.bytes) {
    err << "disktest-cli: " << contents.target.name << " is not of the size the undo file "
        << path << " was made for (" << Grouped(contents.target.bytes)
        << " bytes): nothing was written\n";
    return false;
  }
  if (const auto failure = RestoreUndo(target, contents, held.throughCache)) {
    err << "disktest-cli: the block at " << Grouped(failure->offset) << " of "
        << contents.target.name << " " << StepText(failure->step)
        << (failure->step == UndoRestoreFailure::Step::Compare
                ? std::string()
                : ": " + ReasonOf(failure->error))
        << "; the undo file " << path << " is kept\n";
    return false;
  }
  // A failed removal is only reported and the result stays true, since the blocks are back. A file
  // that is already gone sets no error.
  std::error_code removed;
  std::filesystem::remove(path, removed);
  if (removed) {
    err << "disktest-cli: every block is back, but the undo file " << path
        << " could not be removed: " << removed.message() << "\n";
  }
  return true;
}

}  // namespace disktest::cli
