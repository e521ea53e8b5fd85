/*
 * Starts the station as a background process and follows it through its log, which is polled for
 * the texts that mark each stage. Attached loop devices collect in loops_, so pointers handed to a
 * test stay valid as more are added. Each wait also ends when the process does, so a station that
 * dies early does not cost the full timeout.
 */
#include "station_process.h"

#include <sstream>

#include "device_guard.h"
#include "poll_until.h"
#include "process_runner.h"

namespace disktest::testing {
namespace {

namespace fs = std::filesystem;

constexpr int stationWaitMs = 60000;

}  // namespace

// canonical throws when folder does not exist; its absolute, link-free result goes into the match
// pattern.
StationProcess::StationProcess(const std::string& program, const fs::path& folder,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& launcher)
    : folder_(fs::canonical(folder)) {
  fs::create_directories(JsonFolder());
  fs::create_directories(PictureFolder());
  // The launcher's words come first, so with strace as launcher the program and its arguments
  // become strace's own.
  std::vector<std::string> command = launcher;
  command.insert(command.end(), {program, "station"});
  command.insert(command.end(), args.begin(), args.end());
  command.insert(command.end(), {"--match", "file=" + (folder_ / "*").string(), "--json-dir",
                                 JsonFolder().string(), "--report-dir", PictureFolder().string()});
  process_ = std::make_unique<BackgroundProcess>(command, folder_, folder_ / "station.log");
  // The poll also succeeds when the process has ended, so Running() is asked again before the
  // station counts as listening.
  listening_ = PollUntil(
      [&] { return Has(process_->Log(), "station: waiting for disks") || !process_->Running(); },
      stationWaitMs) && process_->Running();
}

const LoopDevice* StationProcess::Attach(const fs::path& image, LoopCaching caching) {
  auto loop = std::make_unique<LoopDevice>(image, caching);
  if (!loop->Attached()) {
    loopMissing_ = loop->LoopMissing();
    problem_ = loop->Problem();
    return nullptr;
  }
  // Only a device that passes this check enters loops_.
  if (const auto own = MadeByTheTest(*loop, image); !own) {
    problem_ = own.message();
    return nullptr;
  }
  loops_.push_back(std::move(loop));
  return loops_.back().get();
}

bool StationProcess::WaitForText(const std::string& text) {
  // The log is read once more after the poll, so text written just before the station ended still
  // counts.
  return PollUntil(
             [&] { return Has(process_->Log(), text) || !process_->Running(); },
             stationWaitMs, 5) &&
         Has(process_->Log(), text);
}

const LoopDevice* StationProcess::PutIn(const fs::path& image, LoopCaching caching) {
  const LoopDevice* const loop = Attach(image, caching);
  if (loop == nullptr) return nullptr;
  // The closing bracket keeps "[/dev/loop1] " from matching lines about /dev/loop12.
  const std::string done = "[" + loop->Path() + "] ";
  const bool finished = PollUntil(
      [&] {
        // One copy of the log serves all three checks.
        const std::string log = process_->Log();
        return Has(log, done + "passed: ") || Has(log, done + "FAILED: ") ||
               Has(log, done + "stopped: ") || !process_->Running();
      },
      stationWaitMs, 5);
  // A station that has ended gives null even if its verdict on this disk is in the log.
  if (!finished || !process_->Running()) {
    problem_ = "the station did not finish with " + loop->Path() + ":\n" + process_->Log();
    return nullptr;
  }
  return loop;
}

int StationProcess::EndWith(int signal) {
  process_->Signal(signal);
  return process_->WaitForExit(stationWaitMs);
}

int StationProcess::WaitForExit() { return process_->WaitForExit(stationWaitMs); }

std::vector<std::string> StationProcess::LinesOf(const std::string& path) const {
  std::istringstream log(process_->Log());
  const std::string prefix = "[" + path + "] ";
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) {
    if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

}  // namespace disktest::testing
