/*
 * Records a write's progress with a listener over TCP and fetches the journal a later verify asks
 * for. Both entry points go through Connect, which proves the token, when one is given, before any
 * record is sent. On the write side the header goes first, then one record for each
 * acknowledgment, and Exchange waits for each answer before it returns, so records and answers
 * stay paired. Helpers return the bare reason for a failure, and the callers that know the address
 * put it in front.
 */
#include "cli/tcp_witness.h"

#include <cerrno>

#include "cli/witness_wire.h"
#include "platform/host/witness_link.h"

namespace disktest::cli {
namespace {

using linux_host::WitnessConnection;

constexpr int connectMs = 10'000;
// Limits one send alone. The wait for the answer has its own limit, so an exchange can hold up the
// writing thread for longer than this.
constexpr int sendMs = 30'000;
// The listener syncs each record to its disk before it answers, and a busy disk can be slow.
constexpr int answerMs = 60'000;
// It reads through every journal it keeps to find the newest of the run.
constexpr int replyMs = 120'000;

std::string Where(const WitnessAddress& address) {
  return "the witness at tcp:" + address.host + ":" + address.port;
}

// The listener's answer to the record that acknowledged bytes (0 for the header), or why there
// is none that says it is stable.
std::optional<std::string> AnswerProblem(WitnessConnection& connection,
                                         std::int64_t acknowledgedBytes) {
  // An empty result is the good case: an answer came, it could be parsed, it says stable, and it
  // names the byte that was asked about.
  const auto received = ReceiveAnswer(connection, answerMs);
  if (const auto* problem = std::get_if<std::string>(&received)) return *problem;
  const auto& record = std::get<ReceivedRecord>(received);
  const auto answer = ParseAnswer(record.kind, record.payload);
  if (!answer) return "its answer is garbled";
  if (answer->answer != WitnessAnswer::Stable) return DescribeAnswer(answer->answer);
  // Stable alone is not enough, since the answer could belong to another record. After a record
  // for byte 1048576, a stable answer for byte 0 gives "it answered for byte 0".
  if (answer->acknowledgedBytes != acknowledgedBytes) {
    return "it answered for byte " + std::to_string(answer->acknowledgedBytes);
  }
  return std::nullopt;
}

std::optional<std::string> Exchange(WitnessConnection& connection, const std::string& record,
                                    std::int64_t acknowledgedBytes) {
  if (auto sent = connection.Send(record, sendMs); !sent) {
    return "the record could not be sent: " + linux_host::DescribeLinkError(sent.Error());
  }
  return AnswerProblem(connection, acknowledgedBytes);
}

class TcpWitness final : public WriteWitness {
 public:
  TcpWitness(WitnessConnection connection, std::string where, WitnessTell tell)
      : connection_(std::move(connection)), where_(std::move(where)), tell_(std::move(tell)) {}

  // Runs on the writer's path and blocks until the listener has answered or a limit has passed.
  // tell_ is called without a check, so it must hold a function.
  platform::Status Acknowledged(std::int64_t acknowledgedBytes) override {
    if (const auto problem =
            Exchange(connection_, AcknowledgedRecord(acknowledgedBytes), acknowledgedBytes)) {
      tell_(where_ + " did not record the flush at byte " + std::to_string(acknowledgedBytes) +
            ": " + *problem);
      // The status carries only an error code, so the reason in words has to go out through tell_
      // first. Any cause, whether a failed send, a garbled answer or a wrong byte, becomes EPROTO
      // here.
      return platform::ErrorOfErrno(EPROTO);
    }
    return platform::Done{};
  }

 private:
  WitnessConnection connection_;
  std::string where_;
  WitnessTell tell_;
};

// Gives either a connection ready for records or a finished message that already names the
// address, so callers pass the message on unchanged.
std::variant<WitnessConnection, std::string> Connect(const WitnessAddress& address,
                                                     const std::optional<WitnessToken>& token) {
  auto connected = linux_host::ConnectToWitness(address.host, address.port, connectMs);
  if (!connected) {
    return Where(address) +
           " could not be reached: " + linux_host::DescribeLinkError(connected.Error());
  }
  if (token) {
    if (auto problem = ProveWitnessToken(*connected, *token, answerMs)) {
      return Where(address) + " refused the token: " + *problem;
    }
  }
  return std::move(*connected);
}

}  // namespace

std::variant<std::shared_ptr<WriteWitness>, std::string> StartTcpWitness(
    const WitnessAddress& address, const std::optional<WitnessToken>& token,
    const WitnessIdentity& identity, WitnessTell tell) {
  auto connected = Connect(address, token);
  if (auto* problem = std::get_if<std::string>(&connected)) return *problem;
  auto& connection = std::get<WitnessConnection>(connected);
  // The header acknowledges no data, so its answer must name byte 0. No witness object exists
  // until the header is stable, so an acknowledgment cannot precede it.
  if (const auto problem = Exchange(connection, WitnessHeaderRecord(identity), 0)) {
    return Where(address) + " did not record the run's header: " + *problem;
  }
  return std::make_shared<TcpWitness>(std::move(connection), Where(address), std::move(tell));
}

std::variant<WitnessJournal, std::string> ReadTcpWitness(const WitnessAddress& address,
                                                        const std::optional<WitnessToken>& token,
                                                        const WitnessIdentity& expected) {
  auto connected = Connect(address, token);
  if (auto* problem = std::get_if<std::string>(&connected)) return *problem;
  auto& connection = std::get<WitnessConnection>(connected);
  if (auto sent = connection.Send(JournalRequestRecord(expected), sendMs); !sent) {
    return Where(address) + " could not be asked: " + linux_host::DescribeLinkError(sent.Error());
  }
  // The payload is limited to WitnessReplyPayloadMax, and the longer replyMs replaces answerMs
  // because the listener searches its journals first.
  const auto received = ReceiveRecord(connection, WitnessReplyPayloadMax, replyMs, replyMs);
  if (const auto* failure = std::get_if<ReceiveFailure>(&received)) {
    // A failure without a link error means that the bytes came but did not form a record.
    return Where(address) + " gave no journal: " +
           (failure->link ? linux_host::DescribeLinkError(*failure->link) : "its reply is garbled");
  }
  const auto& record = std::get<ReceivedRecord>(received);
  const auto reply = ParseJournalReply(record.kind, record.payload);
  if (!reply) return Where(address) + " gave no journal: its reply is garbled";
  switch (reply->found) {
    case WitnessJournalFound::Found:
      return reply->journal;
    case WitnessJournalFound::None:
      return Where(address) + " keeps no journal of a run of " + expected.place +
             " with blocks of " + std::to_string(expected.blockSize) + " bytes and an increment of " +
             std::to_string(expected.increment);
    // Leaves the switch for the message below, which is thus reached only for a damaged journal.
    case WitnessJournalFound::Damaged:
      break;
  }
  return Where(address) + " keeps the newest journal of this run damaged before its last record";
}

}  // namespace disktest::cli
