/*
 * Parses a journal file's whole contents and turns every result other than a journal into nullopt,
 * without the reason.
 */
#include "witness_journal_file.h"

#include <variant>

#include "file_contents.h"

namespace disktest::testing {

std::optional<cli::WitnessJournal> JournalAt(const std::filesystem::path& path) {
  auto parsed = cli::ParseWitnessJournal(FileContents(path));
  if (auto* journal = std::get_if<cli::WitnessJournal>(&parsed)) return *journal;
  return std::nullopt;
}

}  // namespace disktest::testing
