/*
 * Builds a run's identity from its settings, keeps that run's journal as an appended file and
 * reads a journal back. The header record goes in when the file is made, and JournalWitness then
 * appends one record for each acknowledgment. A reader parses the whole file and compares its
 * identity with one built from its own settings. A file that cannot be made, read or parsed is
 * told as text for the user.
 */
#include "cli/witness_journal.h"

#include <ctime>
#include <random>
#include <system_error>

#include "platform/host/appended_file.h"
#include "workers/block_pattern.h"

namespace disktest::cli {
namespace {

class JournalWitness final : public WriteWitness {
 public:
  explicit JournalWitness(std::unique_ptr<linux_host::AppendedFile> file)
      : file_(std::move(file)) {}
  platform::Status Acknowledged(std::int64_t acknowledgedBytes) override {
    // The append's own status is the answer, so a record that could not be written reaches the
    // caller as a failure.
    return file_->Append(AcknowledgedRecord(acknowledgedBytes));
  }

 private:
  std::unique_ptr<linux_host::AppendedFile> file_;
};

// The check file's absolute path, its folder's links resolved: the same file named from
// anywhere gives the same place.
std::string PlaceOf(const RunSettings& settings) {
  // A device is known by its target name as given, since there is no check file whose path could
  // be resolved.
  if (settings.Pattern == PatternPlace::Device) return settings.TargetPath;
  std::error_code error;
  const std::filesystem::path file =
      std::filesystem::absolute(CheckFilePath(settings.CheckFolder), error);
  // The weak form accepts a path whose last parts do not exist, so a place can be had before the
  // check file is written. When resolving fails, the absolute path stands in.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
  return (error ? file : resolved).string();
}

}  // namespace

WitnessIdentity IdentityOfRun(const RunSettings& settings) {
  WitnessIdentity identity;
  std::random_device random;
  // The id is drawn anew at each call, so two identities built from the same settings still differ
  // in it.
  for (std::uint8_t& byte : identity.runId) byte = static_cast<std::uint8_t>(random());
  identity.blockSize = settings.BlockSize;
  identity.increment = settings.ValueIncrement;
  identity.startedAt = static_cast<std::int64_t>(std::time(nullptr));
  identity.place = PlaceOf(settings);
  return identity;
}

std::variant<std::shared_ptr<WriteWitness>, std::string> StartWitnessJournal(
    const std::filesystem::path& path, const WitnessIdentity& identity) {
  auto created = linux_host::CreateAppendedFile(path, WitnessHeaderRecord(identity));
  if (auto* failure = std::get_if<linux_host::FileReplacementFailure>(&created)) {
    return "the witness journal " + path.string() + " could not be made: " +
           linux_host::DescribeFailure(*failure);
  }
  return std::make_shared<JournalWitness>(
      std::move(std::get<std::unique_ptr<linux_host::AppendedFile>>(created)));
}

std::variant<WitnessJournal, std::string> ReadWitnessJournal(const std::filesystem::path& path) {
  const auto bytes = linux_host::ReadBoundedFile(path, WitnessJournalBytesMax);
  if (!bytes) {
    return "the witness journal " + path.string() +
           " could not be read: " + std::error_code(bytes.Error().errnoValue, std::generic_category()).message();
  }
  auto parsed = ParseWitnessJournal(*bytes);
  if (auto* problem = std::get_if<WitnessJournalProblem>(&parsed)) {
    return path.string() + " is no witness journal: " + DescribeProblem(*problem);
  }
  return std::get<WitnessJournal>(std::move(parsed));
}

// The run id and the start time are not compared, because a verify's expected identity has ones of
// its own. The first difference is the one told: place, then block size, then increment.
std::optional<std::string> OtherRunProblem(const WitnessIdentity& journal,
                                           const WitnessIdentity& expected) {
  const std::string run = "the witness journal belongs to run " + RunIdText(journal.runId);
  if (journal.place != expected.place) {
    return run + " of " + journal.place + ", not of " + expected.place;
  }
  if (journal.blockSize != expected.blockSize) {
    return run + ", which wrote blocks of " + std::to_string(journal.blockSize) + " bytes, not " +
           std::to_string(expected.blockSize);
  }
  if (journal.increment != expected.increment) {
    return run + ", which wrote with an increment of " + std::to_string(journal.increment) +
           ", not " + std::to_string(expected.increment);
  }
  return std::nullopt;
}

}  // namespace disktest::cli
