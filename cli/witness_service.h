// disktest-cli witness: the listener that keeps the journals of writers on other machines.
// Each writer's run gets a journal of its own in the folder, named from the run id's hex digits
// only, in exactly the format of a local journal; each record is appended and synced before it
// is answered. Everything a peer sends is bounded and checked; a peer that sends nothing is
// let go after a time-out, and the connections served at once are capped.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "cli/witness_token.h"
#include "cli/witness_wire.h"
#include "platform/host/held_folder.h"
#include "platform/host/witness_link.h"

namespace disktest::cli {

// The limits a listener keeps to: at most so many connections at once; the first record within
// firstRecordMs of the connection, each further one within idleMs (the writer's time between
// two flushes) and the rest of a record within recordMs of its head.
struct WitnessLimits {
  int connectionsMax = 64;
  int firstRecordMs = 5'000;
  int idleMs = 86'400'000;
  int recordMs = 10'000;
};

// Says what the listener did, one line at a time, from any of its threads.
using WitnessLog = std::function<void(const std::string&)>;

class WitnessService {
 public:
  // Keeps the journals in folder (held open; named for the notes as folderName); with a token,
  // serves only peers that prove it.
  WitnessService(linux_host::HeldFolder folder, std::filesystem::path folderName,
                 WitnessLimits limits, std::optional<WitnessToken> token, WitnessLog log);
  ~WitnessService();
  WitnessService(const WitnessService&) = delete;
  WitnessService& operator=(const WitnessService&) = delete;

  // Serves every connection to listener until stopped() holds, then lets each go and returns
  // once all are let go; the listener's failure ends it too (false).
  bool Serve(linux_host::WitnessListener& listener, const std::function<bool()>& stopped);

 private:
  struct Served {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void ServeOne(linux_host::WitnessConnection connection);
  std::optional<ReceivedRecord> FirstRecord(linux_host::WitnessConnection& connection);
  void ServeWriter(linux_host::WitnessConnection& connection, const std::string& payload);
  void ServeJournalRequest(linux_host::WitnessConnection& connection, const std::string& payload);
  void JoinFinished(bool all);
  bool ClaimRun(const std::string& name);
  void ReleaseRun(const std::string& name);

  linux_host::HeldFolder folder_;
  std::filesystem::path folderName_;
  WitnessLimits limits_;
  std::optional<WitnessToken> token_;
  WitnessLog log_;
  std::atomic<bool> stop_{false};
  std::list<Served> served_;
  std::mutex runsMutex_;
  std::set<std::string> liveRuns_;
};

}  // namespace disktest::cli
