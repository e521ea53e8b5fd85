// The witness over TCP speaks in the journal's own records: the writer sends its header and
// each acknowledgment exactly as a journal holds them, and the listener answers each with a
// record of its own; a verify asks for the journal of a run and gets it back condensed (its
// header and last acknowledgment). Every record is bounded and checksummed.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/witness_records.h"
#include "platform/host/witness_link.h"

namespace disktest::cli {

inline constexpr std::uint8_t WitnessAnswerKind = 16;
inline constexpr std::uint8_t WitnessJournalRequestKind = 17;
inline constexpr std::uint8_t WitnessJournalReplyKind = 18;

// What the listener answers to a writer's record.
enum class WitnessAnswer : std::uint8_t {
  Stable = 0,      // the record is in the journal and synced
  Garbled = 1,     // the bytes are no record of the kind expected there
  RunTaken = 2,    // the header's run id already has a journal, or is served to another writer
  Backwards = 3,   // an acknowledgment below the one before it
  NotStable = 4,   // the journal could not be made or synced
  Busy = 5,        // the listener serves as many connections as it takes
  NoToken = 6,     // the listener serves only peers that prove its token, and this one did not
  TokenUnknown = 7,  // the peer offers a token to a listener that has none
};

// The answer in words, such as "it refused the record: ...".
std::string DescribeAnswer(WitnessAnswer answer);

// An answer, repeating the byte count acknowledged (0 for a header), so that an answer to
// another record is never taken for this one's.
std::string AnswerRecord(WitnessAnswer answer, std::int64_t acknowledgedBytes);
struct WitnessAnswerRead {
  WitnessAnswer answer = WitnessAnswer::Garbled;
  std::int64_t acknowledgedBytes = 0;
};
std::optional<WitnessAnswerRead> ParseAnswer(std::uint8_t kind, std::string_view payload);

// A verify's question: the newest journal of a run of this identity (its id and time unused).
std::string JournalRequestRecord(const WitnessIdentity& expected);
std::optional<WitnessIdentity> ParseJournalRequest(std::uint8_t kind, std::string_view payload);

enum class WitnessJournalFound : std::uint8_t {
  Found = 0,
  None = 1,     // no journal of a run of this identity
  Damaged = 2,  // the newest one is damaged before its last record
};

// The reply: with Found, the journal read as a local one reads it.
std::string JournalReplyRecord(WitnessJournalFound found, const WitnessJournal& journal);
struct WitnessJournalReply {
  WitnessJournalFound found = WitnessJournalFound::None;
  WitnessJournal journal;
};
std::optional<WitnessJournalReply> ParseJournalReply(std::uint8_t kind, std::string_view payload);

// The longest payload of any record that a listener or a verify takes.
inline constexpr std::size_t WitnessReplyPayloadMax =
    1 + 8 + 1 + WitnessRecordHeadBytes + WitnessHeaderPayloadMax + WitnessRecordCrcBytes +
    WitnessRecordHeadBytes + WitnessAcknowledgedPayload + WitnessRecordCrcBytes;

struct ReceivedRecord {
  std::uint8_t kind = 0;
  std::string payload;
};
// Why no record came: the connection's failure, or (none) bytes that are no record.
struct ReceiveFailure {
  std::optional<linux_host::LinkError> link;
};

// The next record on connection, of a payload of at most maxPayload: its head within waitMs,
// the rest within restMs after it; stop (when given) ends the wait.
std::variant<ReceivedRecord, ReceiveFailure> ReceiveRecord(linux_host::WitnessConnection& connection,
                                                           std::size_t maxPayload, int waitMs,
                                                           int restMs,
                                                           const std::atomic<bool>* stop = nullptr);

// The listener's answer to what a peer sent, each part within answerMs, or why none came, in
// words.
std::variant<ReceivedRecord, std::string> ReceiveAnswer(linux_host::WitnessConnection& connection,
                                                        int answerMs);

}  // namespace disktest::cli
