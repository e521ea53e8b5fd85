/*
 * Accepts connections on one thread and serves each accepted one on a thread of its own, within
 * limits on number and time. ServeOne settles the token first, then hands the connection to the
 * writer's loop or to the journal request by the kind of its record. Serve and the destructor set
 * stop_, which the connection threads watch while they wait for a record. runsMutex_ guards the
 * claimed runs, while served_ has no lock because the connection threads do not touch it.
 */
#include "cli/witness_service.h"

#include <system_error>
#include <variant>

#include "cli/witness_folder.h"
#include "cli/witness_records.h"
#include "cli/witness_wire.h"

namespace disktest::cli {
namespace {

using linux_host::WitnessConnection;

constexpr int sendMs = 10'000;
// How often the accept loop looks whether it is stopped.
constexpr int acceptSliceMs = 200;

void Answer(WitnessConnection& connection, WitnessAnswer answer, std::int64_t acknowledged) {
  // A peer that does not take the answer is let go all the same.
  (void)connection.Send(AnswerRecord(answer, acknowledged), sendMs);
}

}  // namespace

WitnessService::WitnessService(linux_host::HeldFolder folder, std::filesystem::path folderName,
                               WitnessLimits limits, std::optional<WitnessToken> token,
                               WitnessLog log)
    : folder_(std::move(folder)),
      folderName_(std::move(folderName)),
      limits_(limits),
      token_(std::move(token)),
      log_(std::move(log)) {}

WitnessService::~WitnessService() {
  // The threads use this object's members, so they are stopped and joined before the members go;
  // destroying a std::thread that is still joinable would end the process.
  stop_.store(true);
  JoinFinished(true);
}

bool WitnessService::Serve(linux_host::WitnessListener& listener,
                           const std::function<bool()>& stopped) {
  bool listening = true;
  while (!stopped()) {
    auto accepted = listener.Accept(acceptSliceMs);
    // Finished threads are joined before the cap is checked, so their places count as free.
    JoinFinished(false);
    if (!accepted) {
      log_("the listener failed: " + linux_host::DescribeLinkError(accepted.Error()));
      listening = false;
      break;
    }
    if (!accepted->has_value()) continue;
    WitnessConnection connection = std::move(**accepted);
    if (served_.size() >= static_cast<std::size_t>(limits_.connectionsMax)) {
      log_("a connection refused: " + std::to_string(limits_.connectionsMax) +
           " are served already");
      Answer(connection, WitnessAnswer::Busy, 0);
      continue;
    }
    // Setting the flag is the thread's last act, so once JoinFinished(false) sees it, the join has
    // next to nothing left to wait for.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, done, taken = std::move(connection)]() mutable {
      ServeOne(std::move(taken));
      done->store(true);
    });
    served_.push_back({std::move(thread), std::move(done)});
  }
  // Must come before the join: a writer's thread may be waiting for its next record under idleMs,
  // a whole day by default. Nothing clears stop_ again, so one service object is good for one
  // Serve.
  stop_.store(true);
  JoinFinished(true);
  return listening;
}

void WitnessService::JoinFinished(bool all) {
  for (auto it = served_.begin(); it != served_.end();) {
    if (all || it->done->load()) {
      it->thread.join();
      it = served_.erase(it);
    } else {
      ++it;
    }
  }
}

// The set and the folder are looked at under one lock, so of two connections with the same name
// only one gets the claim. The set covers the time before the journal file exists; afterwards the
// file itself keeps the name taken. An entry that cannot be examined counts as taken.
bool WitnessService::ClaimRun(const std::string& name) {
  const std::lock_guard lock(runsMutex_);
  if (liveRuns_.count(name) != 0) return false;
  const auto entry = folder_.Entry(name);
  if (!std::holds_alternative<linux_host::EntryKind>(entry) ||
      std::get<linux_host::EntryKind>(entry) != linux_host::EntryKind::Nothing) {
    return false;
  }
  liveRuns_.insert(name);
  return true;
}

void WitnessService::ReleaseRun(const std::string& name) {
  const std::lock_guard lock(runsMutex_);
  liveRuns_.erase(name);
}

std::optional<ReceivedRecord> WitnessService::FirstRecord(WitnessConnection& connection) {
  // The header's bound of 4130 bytes applies to whatever comes first, since the kind is not known
  // yet.
  auto first = ReceiveRecord(connection, WitnessHeaderPayloadMax, limits_.firstRecordMs,
                             limits_.recordMs, &stop_);
  if (const auto* failure = std::get_if<ReceiveFailure>(&first)) {
    // Without a link error, bytes arrived but made no valid record, so the peer is still there to
    // be answered. With one, it is only logged, and a stop is not logged at all.
    if (!failure->link) {
      log_("a connection refused: its first record is garbled");
      Answer(connection, WitnessAnswer::Garbled, 0);
    } else if (failure->link->kind != linux_host::LinkError::Kind::Stopped) {
      log_("a connection let go: " + linux_host::DescribeLinkError(*failure->link));
    }
    return std::nullopt;
  }
  return std::get<ReceivedRecord>(std::move(first));
}

void WitnessService::ServeOne(WitnessConnection connection) {
  auto record = FirstRecord(connection);
  if (!record) return;
  if (record->kind == WitnessHelloKind) {
    if (!token_) {
      log_("a connection refused: it offers a token, and this listener has none");
      Answer(connection, WitnessAnswer::TokenUnknown, 0);
      return;
    }
    // PeerProvedToken sends the peer its verdict itself, so no Answer follows here.
    if (!PeerProvedToken(connection, *token_, record->payload, limits_.recordMs, &stop_)) {
      log_("a connection refused: it did not prove the token");
      return;
    }
    // A peer that proved the token now sends the record it came for, with firstRecordMs starting
    // afresh. A second hello matches no branch below and is refused as garbled.
    record = FirstRecord(connection);
    if (!record) return;
  } else if (token_) {
    log_("a connection refused: it did not prove the token");
    Answer(connection, WitnessAnswer::NoToken, 0);
    return;
  }
  if (record->kind == WitnessHeaderKind) {
    ServeWriter(connection, record->payload);
  } else if (record->kind == WitnessJournalRequestKind) {
    ServeJournalRequest(connection, record->payload);
  } else {
    log_("a connection refused: its first record is of kind " + std::to_string(record->kind));
    Answer(connection, WitnessAnswer::Garbled, 0);
  }
}

// Each acknowledgment is checked, appended, remembered and answered, in that order. Stable goes
// out only after Append has succeeded, so a writer that receives it for a byte count knows that
// the journal holds that count. Any refusal ends the connection.
void WitnessService::ServeWriter(WitnessConnection& connection, const std::string& payload) {
  const auto identity = IdentityOfHeaderPayload(payload);
  if (!identity) {
    log_("a connection refused: its header is garbled");
    Answer(connection, WitnessAnswer::Garbled, 0);
    return;
  }
  const std::string name = JournalName(*identity);
  const std::string run = "run " + RunIdText(identity->runId);
  if (!ClaimRun(name)) {
    log_(run + " refused: it has a journal already");
    Answer(connection, WitnessAnswer::RunTaken, 0);
    return;
  }
  // Gives the claim back on every return below. It is declared before created and so destroyed
  // after it: the file object is gone before the name is released.
  struct Release {
    WitnessService* service;
    const std::string& name;
    ~Release() { service->ReleaseRun(name); }
  } release{this, name};
  const std::string header = WitnessHeaderRecord(*identity);
  auto created = folder_.CreateAppended(name, header);
  if (auto* failure = std::get_if<linux_host::FileReplacementFailure>(&created)) {
    log_(run + " refused: its journal could not be made: " +
         linux_host::DescribeFailure(*failure));
    Answer(connection, WitnessAnswer::NotStable, 0);
    return;
  }
  auto& journal = *std::get<std::unique_ptr<linux_host::AppendedFile>>(created);
  log_(run + ": journal " + (folderName_ / name).string());
  Answer(connection, WitnessAnswer::Stable, 0);
  std::int64_t acknowledged = 0;
  std::int64_t records = 0;
  // Both sizes serve the check for a full journal below, which counts the record about to be
  // added. With a 50-byte header and 24-byte records, 2,863,311,528 acknowledgments fit into 64
  // GiB.
  const auto recordBytes = static_cast<std::int64_t>(AcknowledgedRecord(0).size());
  const auto headerBytes = static_cast<std::int64_t>(header.size());
  for (;;) {
    auto next = ReceiveRecord(connection, WitnessAcknowledgedPayload, limits_.idleMs,
                              limits_.recordMs, &stop_);
    if (const auto* failure = std::get_if<ReceiveFailure>(&next)) {
      if (failure->link) {
        log_(run + ": " + std::to_string(records) + " acknowledgments, the last at byte " +
             std::to_string(acknowledged) + "; " + linux_host::DescribeLinkError(*failure->link));
        return;
      }
      log_(run + ": a garbled record refused, the connection let go");
      // Carries the last count made stable, as the garbled record has none to give.
      Answer(connection, WitnessAnswer::Garbled, acknowledged);
      return;
    }
    const auto& ack = std::get<ReceivedRecord>(next);
    if (ack.kind != WitnessAcknowledgedKind || ack.payload.size() != WitnessAcknowledgedPayload) {
      log_(run + ": a record of kind " + std::to_string(ack.kind) + " refused");
      Answer(connection, WitnessAnswer::Garbled, acknowledged);
      return;
    }
    const auto bytes = static_cast<std::int64_t>(GetLittle(ack.payload, 0, 8));
    // The same rule as in ParseWitnessJournal, where equal counts pass; a lower one written here
    // would make that function refuse the whole journal.
    if (bytes < acknowledged) {
      log_(run + ": an acknowledgment of byte " + std::to_string(bytes) +
           " after byte " + std::to_string(acknowledged) + " refused");
      Answer(connection, WitnessAnswer::Backwards, bytes);
      return;
    }
    // A journal stays one that a verify reads, and a peer cannot fill the disk through one.
    if (headerBytes + (records + 1) * recordBytes > WitnessJournalBytesMax) {
      log_(run + ": the journal is full, the acknowledgment of byte " + std::to_string(bytes) +
           " refused");
      Answer(connection, WitnessAnswer::NotStable, bytes);
      return;
    }
    if (auto appended = journal.Append(AcknowledgedRecord(bytes)); !appended) {
      log_(run + ": the acknowledgment of byte " + std::to_string(bytes) +
           " could not be made stable: " +
           std::error_code(appended.Error().errnoValue, std::generic_category()).message());
      Answer(connection, WitnessAnswer::NotStable, bytes);
      return;
    }
    acknowledged = bytes;
    ++records;
    Answer(connection, WitnessAnswer::Stable, bytes);
  }
}

void WitnessService::ServeJournalRequest(WitnessConnection& connection,
                                         const std::string& payload) {
  // The request reuses the header's payload format: the asker describes the run it looks for as a
  // WitnessIdentity.
  const auto asked = IdentityOfHeaderPayload(payload);
  if (!asked) {
    log_("a journal request refused: it is garbled");
    Answer(connection, WitnessAnswer::Garbled, 0);
    return;
  }
  const WitnessJournalReply newest = NewestJournal(folder_, *asked);
  log_("a journal request for " + std::to_string(asked->blockSize) + "-byte blocks: " +
       (newest.found == WitnessJournalFound::None
            ? std::string("none kept")
            : "run " + RunIdText(newest.journal.identity.runId)));
  (void)connection.Send(JournalReplyRecord(newest.found, newest.journal), sendMs);
}

}  // namespace disktest::cli
