/*
 * Builds the records that a listener and its peers exchange and takes them apart again. Each
 * builder lays out a payload with PutLittle and has WitnessRecord frame it. On the way in,
 * ReceiveRecord reads one framed record from the connection and returns its kind and payload,
 * which the matching parser then checks. A parser gives none for another kind or a payload of the
 * wrong shape, so callers must handle that before using a value. Builder and parser share fixed
 * offsets, so a layout change must be made in both.
 */
#include "cli/witness_wire.h"

#include <utility>

namespace disktest::cli {
namespace {

// One byte of answer code, then eight bytes of acknowledged count. ParseAnswer demands exactly
// this length, which also keeps its reads inside the payload.
constexpr std::size_t answerPayload = 1 + 8;

}  // namespace

std::string DescribeAnswer(WitnessAnswer answer) {
  switch (answer) {
    case WitnessAnswer::Stable:
      return "it recorded it";
    case WitnessAnswer::Garbled:
      return "it refused the record as garbled";
    case WitnessAnswer::RunTaken:
      return "it already keeps a journal of this run id";
    case WitnessAnswer::Backwards:
      return "it refused an acknowledgment going back below the one before it";
    case WitnessAnswer::NotStable:
      return "it could not make the record stable in its journal";
    case WitnessAnswer::Busy:
      return "it serves as many connections as it takes";
    case WitnessAnswer::NoToken:
      return "it serves only peers that prove its token (--token), and this one did not";
    case WitnessAnswer::TokenUnknown:
      return "it takes no token";
  }
  // Reached only by a value outside the enum; ParseAnswer refuses such codes before they become a
  // WitnessAnswer.
  return "it gave an answer of its own";
}

std::string AnswerRecord(WitnessAnswer answer, std::int64_t acknowledgedBytes) {
  std::string payload;
  PutLittle(payload, static_cast<std::uint8_t>(answer), 1);
  PutLittle(payload, static_cast<std::uint64_t>(acknowledgedBytes), 8);
  return WitnessRecord(WitnessAnswerKind, payload);
}

std::optional<WitnessAnswerRead> ParseAnswer(std::uint8_t kind, std::string_view payload) {
  if (kind != WitnessAnswerKind || payload.size() != answerPayload) return std::nullopt;
  const auto answer = static_cast<std::uint8_t>(payload[0]);
  // This bound relies on TokenUnknown being the highest code and on the codes having no gaps. An
  // answer added after it is refused here until the bound moves too.
  if (answer > static_cast<std::uint8_t>(WitnessAnswer::TokenUnknown)) return std::nullopt;
  return WitnessAnswerRead{static_cast<WitnessAnswer>(answer),
                           static_cast<std::int64_t>(GetLittle(payload, 1, 8))};
}

// Reuses the journal's header payload as the question. The run id and start time are cleared in a
// copy, since the asker looks for a run it cannot name.
std::string JournalRequestRecord(const WitnessIdentity& expected) {
  WitnessIdentity asked = expected;
  asked.runId = {};
  asked.startedAt = 0;
  return WitnessRecord(WitnessJournalRequestKind, HeaderPayload(asked));
}

std::optional<WitnessIdentity> ParseJournalRequest(std::uint8_t kind, std::string_view payload) {
  if (kind != WitnessJournalRequestKind) return std::nullopt;
  return IdentityOfHeaderPayload(payload);
}

std::string JournalReplyRecord(WitnessJournalFound found, const WitnessJournal& journal) {
  std::string payload;
  PutLittle(payload, static_cast<std::uint8_t>(found), 1);
  // For None and Damaged the payload stays a single byte and journal is not looked at.
  if (found == WitnessJournalFound::Found) {
    PutLittle(payload, static_cast<std::uint64_t>(journal.records), 8);
    PutLittle(payload, journal.tornLast ? 1 : 0, 1);
    payload += WitnessHeaderRecord(journal.identity);
    // A journal of 5 records goes out as the count 5, its header and one acknowledgment; one of 0
    // records has the header alone.
    if (journal.records > 0) payload += AcknowledgedRecord(journal.acknowledgedBytes);
  }
  return WitnessRecord(WitnessJournalReplyKind, payload);
}

std::optional<WitnessJournalReply> ParseJournalReply(std::uint8_t kind, std::string_view payload) {
  if (kind != WitnessJournalReplyKind || payload.empty()) return std::nullopt;
  const auto found = static_cast<std::uint8_t>(payload[0]);
  if (found == static_cast<std::uint8_t>(WitnessJournalFound::None) ||
      found == static_cast<std::uint8_t>(WitnessJournalFound::Damaged)) {
    // Bytes after a code that carries no journal make the reply malformed, so they are refused
    // instead of ignored.
    if (payload.size() != 1) return std::nullopt;
    return WitnessJournalReply{static_cast<WitnessJournalFound>(found), {}};
  }
  // Code at 0, count at 1 to 8, torn flag at 9: the condensed journal starts at byte 10. The size
  // check must come before the reads below.
  constexpr std::size_t fixed = 1 + 8 + 1;
  if (found != static_cast<std::uint8_t>(WitnessJournalFound::Found) || payload.size() < fixed) {
    return std::nullopt;
  }
  // A count too large for a signed 64-bit integer turns negative here and is refused below.
  const auto records = static_cast<std::int64_t>(GetLittle(payload, 1, 8));
  const auto torn = static_cast<std::uint8_t>(payload[9]);
  auto parsed = ParseWitnessJournal(payload.substr(fixed));
  auto* journal = std::get_if<WitnessJournal>(&parsed);
  // The condensed journal is whole: a torn record in it is a reply that does not parse.
  if (journal == nullptr || journal->tornLast || torn > 1 || records < 0 ||
      journal->records != (records > 0 ? 1 : 0)) {
    return std::nullopt;
  }
  // The parsed journal counts only what was sent, 0 or 1, so the count and torn flag of the
  // listener's own journal are put back. An announced count of 5 must come with exactly 1 parsed
  // record.
  journal->records = records;
  journal->tornLast = torn == 1;
  return WitnessJournalReply{WitnessJournalFound::Found, *journal};
}

std::variant<ReceivedRecord, ReceiveFailure> ReceiveRecord(linux_host::WitnessConnection& connection,
                                                           std::size_t maxPayload, int waitMs,
                                                           int restMs,
                                                           const std::atomic<bool>* stop) {
  // The head comes first because only it tells how many more bytes belong to this record.
  auto head = connection.Receive(WitnessRecordHeadBytes, waitMs, stop);
  if (!head) return ReceiveFailure{head.Error()};
  const auto announced = AnnouncedPayload(*head, maxPayload);
  // An oversize length is refused before a byte more is read or any room is made for it.
  if (!announced) return ReceiveFailure{};
  auto rest = connection.Receive(*announced + WitnessRecordCrcBytes, restMs, stop);
  if (!rest) return ReceiveFailure{rest.Error()};
  const std::string whole = *head + *rest;
  const auto record = ReadWitnessRecord(whole, maxPayload);
  // A failure without a link error means that bytes came but were no valid record; ReceiveAnswer
  // words the two cases differently.
  if (!record) return ReceiveFailure{};
  return ReceivedRecord{record->kind, std::string(record->payload)};
}

std::variant<ReceivedRecord, std::string> ReceiveAnswer(linux_host::WitnessConnection& connection,
                                                        int answerMs) {
  // Head and rest each get the full answerMs, so with 1000 an answer may take nearly 2000 ms.
  auto received = ReceiveRecord(connection, WitnessReplyPayloadMax, answerMs, answerMs);
  if (const auto* failure = std::get_if<ReceiveFailure>(&received)) {
    return failure->link ? "no answer came: " + linux_host::DescribeLinkError(*failure->link)
                         : std::string("its answer is garbled");
  }
  return std::get<ReceivedRecord>(std::move(received));
}

}  // namespace disktest::cli
