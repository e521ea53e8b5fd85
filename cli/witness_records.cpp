/*
 * Frames, checks and parses the journal's records in memory, with no file or network work of its
 * own. Writing goes from HeaderPayload or AcknowledgedRecord through WitnessRecord, which adds
 * magic, kind, length and checksum. Reading goes through RecordAt, which accepts a record only
 * when it is whole and intact, and ParseWitnessJournal walks a journal that way from its header to
 * its end. Payloads read back are views into the caller's bytes, so those bytes must outlive them.
 */
#include "cli/witness_records.h"

#include <algorithm>
#include <optional>

namespace disktest::cli {
namespace {

constexpr std::string_view magic = "DTWJ";
// magic, kind, three zero bytes, the payload's length; the CRC after the payload.
constexpr std::size_t frameBytes = 4 + 4 + 4;
constexpr std::size_t crcBytes = 4;
// An acknowledgment record is 12 + 8 + 4 = 24 bytes; ParseWitnessJournal tells a torn tail from
// damage further up by this size.
constexpr std::size_t acknowledgedRecordBytes = frameBytes + WitnessAcknowledgedPayload + crcBytes;
// Run id, block size, increment, start time, the place's length.
constexpr std::size_t headerFixedPayload = 16 + 4 + 4 + 8 + 2;
// The constants in the header are literals that receivers bound their reads by, so a change of
// layout here must not compile until they follow. The 34 there is 16 + 4 + 4 + 8 + 2.
static_assert(WitnessHeaderPayloadMax == headerFixedPayload + WitnessPlaceMax);
static_assert(WitnessRecordHeadBytes == frameBytes && WitnessRecordCrcBytes == crcBytes);

constexpr std::array<std::uint32_t, 256> crcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFU;
  for (const char byte : bytes) c = crcTable[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

struct Record {
  std::uint8_t kind = 0;
  std::string_view payload;
  // The size of the whole record, frame and CRC included, so that a caller can step to the next
  // one.
  std::size_t bytes = 0;
};

// The record at the front of bytes, whole and intact, of a payload of at most maxPayload.
std::optional<Record> RecordAt(std::string_view bytes, std::size_t maxPayload) {
  // This check comes first so that the subtraction in the next length check cannot wrap below
  // zero.
  if (bytes.size() < frameBytes + crcBytes) return std::nullopt;
  const auto announced = AnnouncedPayload(bytes.substr(0, frameBytes), maxPayload);
  if (!announced || *announced > bytes.size() - frameBytes - crcBytes) return std::nullopt;
  const std::uint64_t kindWord = GetLittle(bytes, 4, 4);
  const std::size_t length = *announced;
  const std::size_t crcAt = frameBytes + length;
  // The checksum covers kind, length and payload; AnnouncedPayload has compared the magic already.
  // With an 8-byte payload it runs over bytes 4 to 19 and is stored at byte 20.
  if (Crc32(bytes.substr(magic.size(), crcAt - magic.size())) != GetLittle(bytes, crcAt, 4)) {
    return std::nullopt;
  }
  return Record{static_cast<std::uint8_t>(kindWord), bytes.substr(frameBytes, length),
                crcAt + crcBytes};
}

}  // namespace

void PutLittle(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// There is no bounds check: callers make sure that at + bytes lies within in and that bytes is at
// most 8. The cast to an unsigned byte comes before the widening, since a negative char would
// otherwise fill the upper bits with ones.
std::uint64_t GetLittle(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[at + i])) << (8 * i);
  }
  return value;
}

std::string WitnessRecord(std::uint8_t kind, std::string_view payload) {
  std::string record(magic);
  PutLittle(record, kind, 4);
  PutLittle(record, payload.size(), 4);
  record += payload;
  PutLittle(record, Crc32(std::string_view(record).substr(magic.size())), 4);
  return record;
}

// Needs the head alone, so a receiver can learn how much payload to wait for before any of it has
// come.
std::optional<std::size_t> AnnouncedPayload(std::string_view head, std::size_t maxPayload) {
  if (head.size() < frameBytes || head.substr(0, magic.size()) != magic) return std::nullopt;
  const std::uint64_t kindWord = GetLittle(head, 4, 4);
  const std::uint64_t length = GetLittle(head, 8, 4);
  if (kindWord > 0xFF || length > maxPayload) return std::nullopt;
  return static_cast<std::size_t>(length);
}

std::optional<WitnessRecordRead> ReadWitnessRecord(std::string_view bytes,
                                                   std::size_t maxPayload) {
  const auto record = RecordAt(bytes, maxPayload);
  // RecordAt tolerates bytes after the record; here they refuse it.
  if (!record || record->bytes != bytes.size()) return std::nullopt;
  return WitnessRecordRead{record->kind, record->payload};
}

std::optional<WitnessIdentity> IdentityOfHeaderPayload(std::string_view payload) {
  if (payload.size() < headerFixedPayload) return std::nullopt;
  WitnessIdentity identity;
  for (std::size_t i = 0; i < identity.runId.size(); ++i) {
    identity.runId[i] = static_cast<std::uint8_t>(payload[i]);
  }
  identity.blockSize = static_cast<std::int32_t>(GetLittle(payload, 16, 4));
  identity.increment = static_cast<std::uint32_t>(GetLittle(payload, 20, 4));
  identity.startedAt = static_cast<std::int64_t>(GetLittle(payload, 24, 8));
  const std::uint64_t placeBytes = GetLittle(payload, 32, 2);
  // The length must match exactly: a payload of 39 bytes parses only when its length field says 5.
  if (payload.size() != headerFixedPayload + placeBytes) return std::nullopt;
  identity.place = std::string(payload.substr(headerFixedPayload));
  return identity;
}

std::string RunIdText(const std::array<std::uint8_t, 16>& runId) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : runId) {
    text += hex[byte >> 4];
    text += hex[byte & 0x0F];
  }
  return text;
}

std::string HeaderPayload(const WitnessIdentity& identity) {
  // The cut keeps the length within its two-byte field and the payload within
  // WitnessHeaderPayloadMax. An identity with a longer place therefore reads back unequal to the
  // one written.
  const std::string_view place =
      std::string_view(identity.place).substr(0, WitnessPlaceMax);
  std::string payload(identity.runId.begin(), identity.runId.end());
  PutLittle(payload, static_cast<std::uint32_t>(identity.blockSize), 4);
  PutLittle(payload, identity.increment, 4);
  PutLittle(payload, static_cast<std::uint64_t>(identity.startedAt), 8);
  PutLittle(payload, place.size(), 2);
  payload += place;
  return payload;
}

std::string WitnessHeaderRecord(const WitnessIdentity& identity) {
  return WitnessRecord(WitnessHeaderKind, HeaderPayload(identity));
}

std::string AcknowledgedRecord(std::int64_t acknowledgedBytes) {
  std::string payload;
  PutLittle(payload, static_cast<std::uint64_t>(acknowledgedBytes), 8);
  return WitnessRecord(WitnessAcknowledgedKind, payload);
}

std::string DescribeProblem(const WitnessJournalProblem& problem) {
  const std::string at = " at byte " + std::to_string(problem.offset);
  switch (problem.kind) {
    case WitnessJournalProblem::Kind::NoHeader:
      return "it does not begin with a witness journal's header";
    case WitnessJournalProblem::Kind::Garbled:
      return "a record before its last one is damaged" + at;
    case WitnessJournalProblem::Kind::Backwards:
      return "an acknowledgment goes back below the one before it" + at;
  }
  return {};
}

namespace {

// The header record at the front of a journal: its identity and its length.
struct HeaderRead {
  WitnessIdentity identity;
  std::size_t bytes = 0;
};

std::optional<HeaderRead> HeaderAt(std::string_view bytes) {
  const auto header = RecordAt(bytes, WitnessHeaderPayloadMax);
  if (!header || header->kind != WitnessHeaderKind) return std::nullopt;
  const auto identity = IdentityOfHeaderPayload(header->payload);
  if (!identity) return std::nullopt;
  return HeaderRead{*identity, header->bytes};
}

}  // namespace

std::optional<WitnessIdentity> JournalHeaderIdentity(std::string_view bytes) {
  const auto header = HeaderAt(bytes);
  if (!header) return std::nullopt;
  return header->identity;
}

// Keeps only the newest count while it walks. With a 50-byte header, acknowledgments of 100 and
// 200 and then 10 stray bytes, it reaches offset 98, marks the tail as torn and returns 200 with
// two records.
std::variant<WitnessJournal, WitnessJournalProblem> ParseWitnessJournal(std::string_view bytes) {
  using Kind = WitnessJournalProblem::Kind;
  const auto header = HeaderAt(bytes);
  if (!header) return WitnessJournalProblem{Kind::NoHeader, 0};
  WitnessJournal journal{header->identity};
  std::size_t at = header->bytes;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    const auto record = RecordAt(rest, WitnessAcknowledgedPayload);
    if (!record || record->kind != WitnessAcknowledgedKind ||
        record->payload.size() != WitnessAcknowledgedPayload) {
      // Only the record being written when the writer stopped can be incomplete.
      if (rest.size() <= acknowledgedRecordBytes) {
        // A damaged tail of up to 24 bytes is taken for the last record, even one of full length
        // whose checksum fails; a longer tail means that something follows the damage.
        journal.tornLast = true;
        break;
      }
      return WitnessJournalProblem{Kind::Garbled, static_cast<std::int64_t>(at)};
    }
    const auto acknowledged = static_cast<std::int64_t>(GetLittle(record->payload, 0, 8));
    // Equal counts pass. The first count is held against 0, so a value with its top bit set,
    // negative after the cast, is refused too.
    if (acknowledged < journal.acknowledgedBytes) {
      return WitnessJournalProblem{Kind::Backwards, static_cast<std::int64_t>(at)};
    }
    journal.acknowledgedBytes = acknowledged;
    ++journal.records;
    at += record->bytes;
  }
  return journal;
}

}  // namespace disktest::cli
