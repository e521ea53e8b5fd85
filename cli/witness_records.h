// The witness journal's records: a header with the run's identity, then one record per flush
// that returned, each with a CRC-32 of its own bytes, all little-endian. Each record is synced
// before the next is written, so only the last can be torn by a cut.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

// The longest journal read: a header and 24 bytes per flush, a flush every 64 KiB of 180 TB.
inline constexpr std::int64_t WitnessJournalBytesMax = std::int64_t{64} << 30;

// The longest place a header keeps; a longer one is cut.
inline constexpr std::size_t WitnessPlaceMax = 4096;

// The run id as 32 hex digits.
std::string RunIdText(const std::array<std::uint8_t, 16>& runId);

std::string WitnessHeaderRecord(const WitnessIdentity& identity);
std::string AcknowledgedRecord(std::int64_t acknowledgedBytes);

// A record's frame, for kinds beyond the journal's own (the witness over TCP): the head of
// WitnessRecordHeadBytes (magic, kind, payload length), the payload, a CRC-32 of all but the
// magic.
inline constexpr std::size_t WitnessRecordHeadBytes = 12;
inline constexpr std::uint8_t WitnessHeaderKind = 1;
inline constexpr std::uint8_t WitnessAcknowledgedKind = 2;
inline constexpr std::size_t WitnessAcknowledgedPayload = 8;
inline constexpr std::size_t WitnessRecordCrcBytes = 4;
// The longest payload of a header record.
inline constexpr std::size_t WitnessHeaderPayloadMax = 34 + WitnessPlaceMax;
std::string WitnessRecord(std::uint8_t kind, std::string_view payload);
// The payload length that a record's head announces; none when head is no record's head or
// the kind's byte or the length is out of bounds.
std::optional<std::size_t> AnnouncedPayload(std::string_view head, std::size_t maxPayload);
// A whole record read back, its CRC checked.
struct WitnessRecordRead {
  std::uint8_t kind = 0;
  std::string_view payload;
};
std::optional<WitnessRecordRead> ReadWitnessRecord(std::string_view bytes, std::size_t maxPayload);
// The identity in a journal's header, even where a later record is damaged; none when the
// journal does not start with an intact header.
std::optional<WitnessIdentity> JournalHeaderIdentity(std::string_view bytes);
// The header payload's identity, or none when it does not parse.
std::optional<WitnessIdentity> IdentityOfHeaderPayload(std::string_view payload);
// The header's payload of identity, as WitnessHeaderRecord frames it.
std::string HeaderPayload(const WitnessIdentity& identity);
// Little-endian fields, as every record holds them.
void PutLittle(std::string& out, std::uint64_t value, int bytes);
std::uint64_t GetLittle(std::string_view in, std::size_t at, int bytes);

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
