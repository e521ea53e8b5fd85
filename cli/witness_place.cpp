/*
 * Turns a witness's text into a journal file's place, which passes each start and read on to the
 * journal functions with the path it holds.
 */
#include "cli/witness_place.h"

#include <filesystem>

#include "cli/witness_journal.h"

namespace disktest::cli {
namespace {

class JournalFilePlace final : public WitnessPlace {
 public:
  explicit JournalFilePlace(std::filesystem::path path) : path_(std::move(path)) {}
  std::variant<std::shared_ptr<WriteWitness>, std::string> Start(
      const WitnessIdentity& identity) override {
    return StartWitnessJournal(path_, identity);
  }
  std::variant<WitnessJournal, std::string> Read() override { return ReadWitnessJournal(path_); }
  std::string Name() const override { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<WitnessPlace> WitnessNamed(const std::string& text) {
  // No file is touched here; a path that cannot be used shows only at Start or Read.
  return std::make_unique<JournalFilePlace>(text);
}

}  // namespace disktest::cli
