#include "cli/witness_folder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace disktest::cli {
namespace {

constexpr std::string_view journalSuffix = ".witness";
// The longest header record, all a journal's run is told by.
constexpr std::size_t headerRecordMax =
    WitnessRecordHeadBytes + WitnessHeaderPayloadMax + WitnessRecordCrcBytes;

// Only names this listener makes: 32 hex digits and the suffix.
bool IsJournalName(const std::string& name) {
  constexpr std::size_t digits = 32;
  return name.size() == digits + journalSuffix.size() && name.ends_with(journalSuffix) &&
         std::all_of(name.begin(), name.begin() + digits,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool SameRunPlace(const WitnessIdentity& journal, const WitnessIdentity& asked) {
  return journal.place == asked.place && journal.blockSize == asked.blockSize &&
         journal.increment == asked.increment;
}

}  // namespace

std::string JournalName(const WitnessIdentity& identity) {
  return RunIdText(identity.runId) + std::string(journalSuffix);
}

WitnessJournalReply NewestJournal(const linux_host::HeldFolder& folder,
                                  const WitnessIdentity& asked) {
  WitnessJournalFound found = WitnessJournalFound::None;
  WitnessJournal newest;
  // Two runs started in one second: the journal written last is the newer.
  std::int64_t newestModified = 0;
  for (const std::string& name : folder.Names()) {
    if (!IsJournalName(name)) continue;
    // The header alone tells the run: only the newest so far of the place is read whole.
    const auto head = folder.ReadHead(name, headerRecordMax);
    if (!head) continue;
    const auto identity = JournalHeaderIdentity(*head);
    if (!identity || !SameRunPlace(*identity, asked)) continue;
    const std::int64_t modified = folder.ModifiedAt(name).value_or(0);
    if (found != WitnessJournalFound::None &&
        std::pair(identity->startedAt, modified) <=
            std::pair(newest.identity.startedAt, newestModified)) {
      continue;
    }
    const auto bytes = folder.ReadBounded(name, WitnessJournalBytesMax);
    if (!bytes) continue;
    newestModified = modified;
    auto parsed = ParseWitnessJournal(*bytes);
    if (auto* journal = std::get_if<WitnessJournal>(&parsed)) {
      found = WitnessJournalFound::Found;
      newest = *journal;
    } else {
      found = WitnessJournalFound::Damaged;
      newest = WitnessJournal{*identity};
    }
  }
  return {found, newest};
}

}  // namespace disktest::cli
