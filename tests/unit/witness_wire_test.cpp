/*
 * Takes witness records through the steps a receiver uses: a record is built, split into kind and
 * payload, and handed to the parser for that kind. The tests also feed in shortened payloads,
 * payloads of another kind, a changed byte and bare heads, which must come back as an empty
 * optional.
 */
#include "cli/witness_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace disktest::cli {
namespace {

WitnessIdentity Identity() {
  WitnessIdentity identity;
  identity.runId.fill(0x5a);
  identity.blockSize = 65536;
  identity.increment = 3;
  identity.startedAt = 1797400000;
  identity.place = "station:/media/usb/Chkfl.txt";
  return identity;
}

// The payload of a whole record, as a receiver gets it; it points into record.
std::optional<WitnessRecordRead> Read(const std::string& record) {
  return ReadWitnessRecord(record, WitnessReplyPayloadMax);
}

TEST(WitnessWire, AJournalReplyCarriesTheJournalAsALocalOneReadsIt) {
  // The numbers agree with each other: 81920 records of 65536 bytes are 5 << 30 bytes, a count
  // that does not fit in 32 bits.
  const WitnessJournal journal{Identity(), std::int64_t{5} << 30, 81920, true};
  // Kept in a named string because the payload read from it is a view; a temporary would leave
  // that view dangling.
  const std::string record = JournalReplyRecord(WitnessJournalFound::Found, journal);
  const auto read = Read(record);
  ASSERT_TRUE(read);
  const auto reply = ParseJournalReply(read->kind, read->payload);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->found, WitnessJournalFound::Found);
  EXPECT_EQ(reply->journal.identity, Identity());
  EXPECT_EQ(reply->journal.acknowledgedBytes, std::int64_t{5} << 30);
  EXPECT_EQ(reply->journal.records, 81920);
  EXPECT_TRUE(reply->journal.tornLast);
  // Every shorter payload is refused, never read as a journal of fewer records.
  for (std::size_t cut = 0; cut < read->payload.size(); ++cut) {
    EXPECT_FALSE(ParseJournalReply(read->kind, read->payload.substr(0, cut))) << cut;
  }
}

TEST(WitnessWire, EachRecordIsTakenOnlyAsWhatItIs) {
  const std::string answer = AnswerRecord(WitnessAnswer::Backwards, 4096);
  const auto read = Read(answer);
  ASSERT_TRUE(read);
  const auto parsed = ParseAnswer(read->kind, read->payload);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->answer, WitnessAnswer::Backwards);
  EXPECT_EQ(parsed->acknowledgedBytes, 4096);
  // An intact payload is still refused by the parsers of other kinds.
  EXPECT_FALSE(ParseJournalReply(read->kind, read->payload));
  EXPECT_FALSE(ParseJournalRequest(read->kind, read->payload));

  const std::string requestRecord = JournalRequestRecord(Identity());
  const auto request = Read(requestRecord);
  ASSERT_TRUE(request);
  const auto asked = ParseJournalRequest(request->kind, request->payload);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->place, Identity().place);
  // The request carries the place but not the run id: Identity() filled it with 0x5a, yet it comes
  // back as in a default identity.
  EXPECT_EQ(asked->runId, WitnessIdentity{}.runId);
  EXPECT_FALSE(ParseAnswer(request->kind, request->payload));

  std::string unknown = answer;
  // Changes the first byte after the head and leaves the announced length alone, so the refusal
  // comes from reading the record, before any parser.
  unknown[WitnessRecordHeadBytes] = 9;
  const auto garbled = Read(unknown);
  EXPECT_FALSE(garbled);
}

TEST(WitnessWire, AHeadAnnouncingMoreThanTheBoundIsRefusedAtOnce) {
  // The head is built by hand from three four-byte fields: mark, kind at offset 4, payload length
  // at offset 8. No payload follows, so the bound is judged from the head alone.
  std::string head = "DTWJ";
  PutLittle(head, WitnessHeaderKind, 4);
  PutLittle(head, WitnessHeaderPayloadMax + 1, 4);
  EXPECT_FALSE(AnnouncedPayload(head, WitnessHeaderPayloadMax));
  // The explicit count keeps the zero bytes, at which a plain literal would end. A length of 0 is
  // a valid answer, distinct from nullopt.
  head.replace(8, 4, std::string("\0\0\0\0", 4));
  EXPECT_EQ(AnnouncedPayload(head, WitnessHeaderPayloadMax), 0u);
  // Little-endian, the bytes 0 and 1 make 256; a reader looking at the low byte alone would see 0.
  head[4] = 0;
  head[5] = 1;  // a kind above 255
  EXPECT_FALSE(AnnouncedPayload(head, WitnessHeaderPayloadMax));
}

}  // namespace
}  // namespace disktest::cli
