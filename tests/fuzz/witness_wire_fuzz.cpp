// What a peer of the witness over TCP may send, as any bytes: a record is taken only whole with
// its CRC, and an answer, a journal request or a journal reply read from it is exactly what
// would be sent again for it; nothing is read past the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/witness_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace disktest::cli;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto record = ReadWitnessRecord(bytes, WitnessReplyPayloadMax);
  if (!record) return 0;
  if (WitnessRecord(record->kind, record->payload) != bytes) std::abort();
  if (const auto answer = ParseAnswer(record->kind, record->payload)) {
    if (AnswerRecord(answer->answer, answer->acknowledgedBytes) != bytes) std::abort();
  }
  if (const auto reply = ParseJournalReply(record->kind, record->payload)) {
    if (JournalReplyRecord(reply->found, reply->journal) != bytes) std::abort();
  }
  if (const auto asked = ParseJournalRequest(record->kind, record->payload)) {
    if (asked->place.size() > WitnessPlaceMax) std::abort();
  }
  return 0;
}
