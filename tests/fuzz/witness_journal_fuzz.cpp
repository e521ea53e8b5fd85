// Witness journals of any bytes: a journal read back is its header and acknowledgment records
// as they would be written again, followed by at most one torn record; anything else is refused,
// never read past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "cli/witness_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto parsed = disktest::cli::ParseWitnessJournal(bytes);
  const auto* journal = std::get_if<disktest::cli::WitnessJournal>(&parsed);
  if (journal == nullptr) return 0;
  const std::string header = disktest::cli::WitnessHeaderRecord(journal->identity);
  if (bytes.substr(0, header.size()) != header) std::abort();
  const std::string last = disktest::cli::AcknowledgedRecord(journal->acknowledgedBytes);
  const std::size_t records = static_cast<std::size_t>(journal->records) * last.size();
  if (header.size() + records > size) std::abort();
  if (journal->records > 0 && bytes.substr(header.size() + records - last.size(), last.size()) != last) {
    std::abort();
  }
  const std::size_t rest = size - header.size() - records;
  if (journal->tornLast != (rest != 0) || rest > last.size()) std::abort();
  return 0;
}
