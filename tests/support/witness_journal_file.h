// A witness journal read back from its file, for tests that check what a writer acknowledged.
#pragma once

#include <filesystem>
#include <optional>

#include "cli/witness_records.h"

namespace disktest::testing {

// What the journal at path says; none when it cannot be read or is refused.
std::optional<cli::WitnessJournal> JournalAt(const std::filesystem::path& path);

}  // namespace disktest::testing
