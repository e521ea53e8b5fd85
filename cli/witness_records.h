// The witness journal's records: a header with the run's identity, then one record per flush
// that returned, each with a CRC-32 of its own bytes, all little-endian. Each record is synced
// before the next is written, so only the last can be torn by a cut.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace disktest::cli {

// Which run wrote a check file: a random id, its block size and increment, the check file or
// device it wrote, and when it started (seconds since 1970).
struct WitnessIdentity {
  std::array<std::uint8_t, 16> runId{};
  std::int32_t blockSize = 0;
  std::uint32_t increment = 0;
  std::int64_t startedAt = 0;
  std::string place;
  bool operator==(const WitnessIdentity&) const = default;
};

// The longest place a header keeps; a longer one is cut.
inline constexpr std::size_t WitnessPlaceMax = 4096;

// The run id as 32 hex digits.
std::string RunIdText(const std::array<std::uint8_t, 16>& runId);

std::string WitnessHeaderRecord(const WitnessIdentity& identity);
std::string AcknowledgedRecord(std::int64_t acknowledgedBytes);

// What a journal says: its run and the last acknowledged byte count (0 before any flush).
struct WitnessJournal {
  WitnessIdentity identity;
  std::int64_t acknowledgedBytes = 0;
  std::int64_t records = 0;   // acknowledgment records read
  bool tornLast = false;      // the last record was torn or garbled, and left out
};

// Why bytes are no journal, and the offset in them where that shows.
struct WitnessJournalProblem {
  enum class Kind {
    NoHeader,    // it does not begin with a whole, intact header
    Garbled,     // a record that is not the last does not parse or its checksum fails
    Backwards,   // an acknowledgment below the one before it
  };
  Kind kind = Kind::NoHeader;
  std::int64_t offset = 0;
};

std::string DescribeProblem(const WitnessJournalProblem& problem);

// Reads a journal; a torn or garbled last record is left out, anything else wrong refuses it.
std::variant<WitnessJournal, WitnessJournalProblem> ParseWitnessJournal(std::string_view bytes);

}  // namespace disktest::cli
