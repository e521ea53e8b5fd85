// Where the power-cut cycle keeps its acknowledgments, as --witness names it: the one place the
// cycle reads the option's text, so that other kinds of witness slot in beside the journal file.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "cli/witness_records.h"
#include "core/write_witness.h"

namespace disktest::cli {

class WitnessPlace {
 public:
  virtual ~WitnessPlace() = default;
  // A new journal of identity's run, replacing the last run's, ready to record each
  // acknowledgment; or why it could not be made.
  virtual std::variant<std::shared_ptr<WriteWitness>, std::string> Start(
      const WitnessIdentity& identity) = 0;
  // What the last run recorded, or why it cannot be read.
  virtual std::variant<WitnessJournal, std::string> Read() = 0;
  // The place as the operator named it, for the cycle's lines.
  virtual std::string Name() const = 0;
};

// The witness that text names: today a journal file at that path.
std::unique_ptr<WitnessPlace> WitnessNamed(const std::string& text);

}  // namespace disktest::cli
