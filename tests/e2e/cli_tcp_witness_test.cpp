// The witness over TCP with real processes on loopback: disktest-cli witness keeping the
// journals, writers recording their flushes there, verifies asking for them back, and peers
// that send garbage, half a record or nothing at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "background_process.h"
#include "cli/witness_records.h"
#include "cli/witness_wire.h"
#include "cli_summary.h"
#include "platform/host/witness_link.h"
#include "poll_until.h"
#include "process_runner.h"
#include "witness_journal_file.h"
#include "scratch_dir.h"
#include "witness_listener.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using linux_host::WitnessConnection;
using testing::Has;
using testing::JournalAt;
using testing::Listener;
using testing::RunCliWithJson;
using testing::RunProcess;
using testing::ScratchDir;

// Starts a witness listener and real write and verify processes against it over loopback, then
// compares exit codes, messages and the journals left in the listener's folder. The fixture
// prepares one killed write for its two tests: the set-up keeps a copy of the check file and the
// acknowledged byte count, and each test cuts a fresh copy at an offset derived from that count
// before it verifies. The other tests start a listener of their own in a scratch folder. Peers
// that break the protocol are played inside the test process, by sending raw records and reading
// the answers off the same connection.
constexpr std::int64_t block = 65536;
// Longer than the listener's time-out for a first record and for the rest of a record.
constexpr int letGoMs = 30'000;

// Lists every entry of the folder, whatever its name, in the unspecified order of
// directory_iterator. Callers therefore compare the count, or take front() only once they know
// that there is exactly one entry.
std::vector<fs::path> JournalsIn(const fs::path& folder) {
  std::vector<fs::path> journals;
  for (const auto& entry : fs::directory_iterator(folder)) journals.push_back(entry.path());
  return journals;
}

fs::path NewFolder(const fs::path& path) {
  fs::create_directory(path);
  return path;
}

// Throws where the connection fails, because gtest's ASSERT macros need a function returning void
// and this one returns the connection. The exception fails the calling test.
WitnessConnection Connect(const Listener& listener) {
  auto connected = linux_host::ConnectToWitness("127.0.0.1", listener.Port(), 10'000);
  if (!connected) throw std::runtime_error("no connection to the witness");
  return std::move(*connected);
}

// The listener's answer on connection; none when the bytes that came are none.
std::optional<cli::WitnessAnswerRead> AnswerOn(WitnessConnection& connection) {
  const auto received = cli::ReceiveRecord(connection, cli::WitnessReplyPayloadMax, letGoMs,
                                           letGoMs);
  // Whatever else the variant holds instead of a record becomes "no answer", so a test sees that
  // an answer is missing but not why.
  const auto* record = std::get_if<cli::ReceivedRecord>(&received);
  if (record == nullptr) return std::nullopt;
  return cli::ParseAnswer(record->kind, record->payload);
}

// Whether the listener closes the connection, sending nothing more.
bool LetGo(WitnessConnection& connection) {
  // One byte is enough to tell the cases apart: a byte that arrives makes the result false, and so
  // does an error other than Closed, such as a wait that ran out. An answer still unread would
  // count as such a byte, so AnswerOn has to come first where an answer is expected.
  const auto more = connection.Receive(1, letGoMs);
  return !more && more.Error().kind == linux_host::LinkError::Kind::Closed;
}

// Fills the whole run id with one byte, so different ids give different runs, while two calls with
// the same id give the same identity in every field. Tests build on the latter to present one run
// from several connections.
cli::WitnessIdentity SomeRun(std::uint8_t id) {
  cli::WitnessIdentity identity;
  identity.runId.fill(id);
  identity.blockSize = 65536;
  identity.increment = 1;
  identity.startedAt = 1;
  identity.place = "peer:/media/usb/Chkfl.txt";
  return identity;
}

// Flushes every 64K, which is one block of 65536 bytes, so a size of 1M asks for 16 flushes.
// Callers append further options, such as --token, to the end of the list.
std::vector<std::string> WriteArgs(const std::string& witness, const char* size) {
  return {DISKTEST_CLI, "write", "--size", size, "--flush-every", "64K", "--witness", witness};
}

class TcpWitnessAfterACut : public ::testing::Test {
 protected:
  // A write recording a flush every block over TCP, killed once a few are recorded.
  static void SetUpTestSuite() {
    // The folder comes first: Checked() and the listener's folder are both derived from dir_.
    dir_ = std::make_unique<ScratchDir>();
    fs::create_directory(Checked());
    listener_ = std::make_unique<Listener>(DISKTEST_CLI, dir_->Path());
    testing::BackgroundProcess writer(WriteArgs(listener_->Witness(), "1G"), Checked(),
                                      dir_->Path() / "write.log");
    // The journal appears only after the writer has reached the listener, so an empty folder is a
    // normal state here and must be ruled out before front() is called. Six records of one block
    // each give the tests room to cut below the last acknowledgment; a write of 1G asks for 16384
    // flushes and is still far from its end by then.
    ASSERT_TRUE(testing::PollUntil([] {
      const auto journals = JournalsIn(listener_->Journals());
      if (journals.size() != 1) return false;
      const auto journal = JournalAt(journals.front());
      return journal && journal->records >= 6;
    })) << writer.Log();
    writer.Signal(SIGKILL);
    journal_ = JournalsIn(listener_->Journals()).front();
    // Read after the kill and not taken over from the poll, since the writer goes on recording
    // between the two.
    acknowledged_ = JournalAt(journal_)->acknowledgedBytes;
    // Kept outside the checked folder as the master copy: CutAt overwrites Chkfl.txt from it, so
    // no case inherits the damage of the one before.
    fs::copy_file(Checked() / "Chkfl.txt", dir_->Path() / "written.bin");
  }
  static void TearDownTestSuite() {
    // The listener goes before the folder that its journals and log live in.
    listener_.reset();
    dir_.reset();
  }
  static fs::path Checked() { return dir_->Path() / "checked"; }

  // Restores the written file and then sets its length. An offset past the end of the copy is no
  // error: resize_file extends the file, and the added part reads as zeros.
  static void CutAt(std::int64_t bytes) {
    const fs::path check = Checked() / "Chkfl.txt";
    fs::copy_file(dir_->Path() / "written.bin", check, fs::copy_options::overwrite_existing);
    fs::resize_file(check, static_cast<std::uintmax_t>(bytes));
  }

  static inline std::unique_ptr<ScratchDir> dir_;
  static inline std::unique_ptr<Listener> listener_;
  static inline fs::path journal_;
  static inline std::int64_t acknowledged_ = 0;
};

// Through the listener and from its journal read as a local file, the verdict is the same.
TEST_F(TcpWitnessAfterACut, OnlyLostAcknowledgedDataFailsTheVerify) {
  // Guards the arithmetic below: with at least 6 blocks acknowledged, a cut 2 blocks earlier still
  // leaves 4 blocks in the file.
  ASSERT_GE(acknowledged_, 6 * block);
  // With 393216 bytes acknowledged (6 blocks) the cuts fall at 393216, 524288 and 262144. Only the
  // last goes below the acknowledgment; it loses 131072 bytes and turns the exit status to 1.
  const struct {
    const char* name;
    std::int64_t cutAt;
    int exitStatus;
    std::int64_t acknowledgedLost;
  } cases[] = {
      {"CutAtTheLastAcknowledgment", acknowledged_, 0, 0},
      {"InFlightBlocksKept", acknowledged_ + 2 * block, 0, 0},
      {"CutBeforeTheLastAcknowledgment", acknowledged_ - 2 * block, 1, 2 * block},
  };
  for (const auto& c : cases) {
    // The second witness is the path of the very journal that the listener keeps, read while the
    // listener is still running.
    for (const std::string& witness : {listener_->Witness(), journal_.string()}) {
      SCOPED_TRACE(std::string(c.name) + " " + witness);
      CutAt(c.cutAt);
      const auto result = RunCliWithJson({DISKTEST_CLI, "verify", "--witness", witness}, Checked());
      EXPECT_EQ(result.process.exitCode, c.exitStatus) << result.process.err;
      ASSERT_TRUE(result.json.contains("durability")) << result.process.err;
      EXPECT_EQ(result.json["durability"]["acknowledged_bytes"], acknowledged_);
      EXPECT_EQ(result.json["durability"]["acknowledged_lost_bytes"], c.acknowledgedLost);
    }
  }
}

TEST_F(TcpWitnessAfterACut, ARunOfAnotherBlockSizeOrPlaceHasNoJournalThere) {
  // At this length all acknowledged data is present, and the plain verify of the test above
  // passes. An exit status of 1 here thus comes from the missing journal and not from damage.
  CutAt(acknowledged_);
  const ScratchDir elsewhere;
  fs::copy_file(Checked() / "Chkfl.txt", elsewhere.Path() / "Chkfl.txt");
  // Each case changes one part of the run's identity: the block size, the increment, or the place.
  // The last needs no option, since an identical copy in another folder is enough to make it
  // another run.
  const struct {
    const char* name;
    std::vector<std::string> extra;
    fs::path folder;
  } cases[] = {
      {"OtherBlockSize", {"--block", "4K"}, Checked()},
      {"OtherIncrement", {"--increment", "2"}, Checked()},
      {"OtherPlace", {}, elsewhere.Path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {DISKTEST_CLI, "verify", "--witness", listener_->Witness()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto result = RunProcess(args, c.folder);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Has(result.err, "keeps no journal of a run of")) << result.err;
    EXPECT_TRUE(Has(result.err, "nothing was verified")) << result.err;
  }
}

// Each writer by its run: two at once in two folders, and a second run in the first folder,
// whose journal is the one a verify gets from then on.
TEST(CliTcpWitness, WritersAtOnceKeepARunEachAndTheNewestIsTheOneVerified) {
  ScratchDir dir;
  Listener listener(DISKTEST_CLI, dir.Path());
  const fs::path first = dir.Path() / "first";
  const fs::path second = dir.Path() / "second";
  fs::create_directory(first);
  fs::create_directory(second);
  {
    // Both writers are started before either is waited for; waiting for the first before starting
    // the second would run them one after the other.
    testing::BackgroundProcess a(WriteArgs(listener.Witness(), "8M"), first, dir.Path() / "a.log");
    testing::BackgroundProcess b(WriteArgs(listener.Witness(), "4M"), second, dir.Path() / "b.log");
    EXPECT_EQ(a.WaitForExit(), 0) << a.Log();
    EXPECT_EQ(b.WaitForExit(), 0) << b.Log();
  }
  EXPECT_EQ(JournalsIn(listener.Journals()).size(), 2u);
  const auto again = RunProcess(WriteArgs(listener.Witness(), "2M"), first);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(JournalsIn(listener.Journals()).size(), 3u);
  // The sizes tell the journals apart. The first folder was written with 8M and then 2M, so
  // 2097152 acknowledged bytes can only come from the newer run. The 4194304 of the second folder
  // show that this later run left the other folder's journal in place.
  for (const auto& [folder, size] : {std::pair{first, 2 << 20}, std::pair{second, 4 << 20}}) {
    const auto result =
        RunCliWithJson({DISKTEST_CLI, "verify", "--witness", listener.Witness()}, folder);
    EXPECT_EQ(result.process.exitCode, 0) << result.process.err;
    EXPECT_EQ(result.json["durability"]["acknowledged_bytes"], size) << result.process.err;
  }
}

TEST(CliTcpWitness, AListenerKilledMidWriteStopsTheWriter) {
  ScratchDir dir;
  Listener listener(DISKTEST_CLI, dir.Path());
  testing::BackgroundProcess writer(WriteArgs(listener.Witness(), "1G"), dir.Path(),
                                    dir.Path() / "write.log");
  ASSERT_TRUE(testing::PollUntil([&] {
    const auto journals = JournalsIn(listener.Journals());
    // An empty optional stands for "not yet", and front() is never called on an empty list.
    const auto journal = journals.size() == 1 ? JournalAt(journals.front()) : std::nullopt;
    return journal && journal->records >= 3;
  })) << writer.Log();
  // SIGKILL leaves the listener no chance to answer or say goodbye, so the writer has to notice
  // the loss by itself. Its size of 1G keeps it busy long enough to be caught in the middle.
  listener.Process().Signal(SIGKILL);
  EXPECT_EQ(writer.WaitForExit(), 1) << writer.Log();
  EXPECT_TRUE(Has(writer.Log(), "The witness could not record the flush at byte")) << writer.Log();
  EXPECT_TRUE(Has(writer.Log(), "the witness at " + listener.Witness() + " did not record"))
      << writer.Log();
}

TEST(CliTcpWitness, AWriterWhoseWitnessCannotBeReachedWritesNothing) {
  ScratchDir dir;
  // A port nobody listens on: the one a listener had until it was stopped.
  std::string witness;
  {
    Listener listener(DISKTEST_CLI, dir.Path());
    witness = listener.Witness();
    // SIGTERM is the orderly end, with exit status 0 and a line in the log. Waiting for the exit
    // also makes sure that the port is closed before the writer tries it.
    listener.Process().Signal(SIGTERM);
    EXPECT_EQ(listener.Process().WaitForExit(), 0) << listener.Process().Log();
    EXPECT_TRUE(Has(listener.Process().Log(), "stopped by SIGTERM"));
  }
  const auto result = RunProcess(WriteArgs(witness, "1M"), dir.Path());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(Has(result.err, "could not be reached")) << result.err;
  // No check file may exist: the witness has to be reached before the first byte is written.
  EXPECT_FALSE(fs::exists(dir.Path() / "Chkfl.txt"));
}

// What a hostile or broken peer sends, and what the listener must do: answer with a refusal
// (or nothing) and let it go, while it goes on serving everyone else.
struct HostilePeer {
  const char* name;
  std::vector<std::string> records;        // sent in turn, each after the answer to the one before
  std::optional<cli::WitnessAnswer> last;  // the answer to the last one; none: no answer at all
};

// Builds the 12 bytes before a payload: four letters, then the kind and the length as 4-byte
// numbers. No payload follows, so a test can announce any length without sending it.
std::string Head(std::uint8_t kind, std::uint32_t length) {
  std::string head = "DTWJ";
  cli::PutLittle(head, kind, 4);
  cli::PutLittle(head, length, 4);
  return head;
}

TEST(CliTcpWitness, HostilePeersAreRefusedWhileOthersAreServed) {
  ScratchDir dir;
  Listener listener(DISKTEST_CLI, dir.Path());
  const std::string header = cli::WitnessHeaderRecord(SomeRun(7));
  cli::WitnessIdentity otherIdentity = SomeRun(7);
  otherIdentity.blockSize = 4096;
  std::string flipped = cli::AcknowledgedRecord(block);
  // Byte 14 lies past the 12 bytes of the head, so the kind and length stay intact and just one
  // bit of what follows them changes.
  flipped[14] ^= 0x01;
  using Answer = cli::WitnessAnswer;
  // The order matters: BackwardAcknowledgment begins run 7 and gets its Stable answer before the
  // two RunTaken peers present the same id. OversizeLength announces 2147483647 bytes and sends
  // none, so its refusal must come from the head alone.
  const HostilePeer peers[] = {
      {"Garbage", {std::string(cli::WitnessRecordHeadBytes, '\x7f')}, Answer::Garbled},
      {"OversizeLength", {Head(cli::WitnessHeaderKind, 0x7fffffff)}, Answer::Garbled},
      {"HalfARecord", {header.substr(0, header.size() / 2)}, std::nullopt},
      {"Silent", {}, std::nullopt},
      {"AnAnswerInsteadOfAHeader", {cli::AnswerRecord(Answer::Stable, 0)}, Answer::Garbled},
      {"BackwardAcknowledgment",
       {header, cli::AcknowledgedRecord(2 * block), cli::AcknowledgedRecord(block)},
       Answer::Backwards},
      {"ARunIdServedToAnother", {header}, Answer::RunTaken},
      {"ARunIdOfAnotherIdentity", {cli::WitnessHeaderRecord(otherIdentity)}, Answer::RunTaken},
      {"AFlippedBit",
       {cli::WitnessHeaderRecord(SomeRun(8)), cli::AcknowledgedRecord(block), flipped},
       Answer::Garbled},
  };
  // Every peer connected and sending at once, so that the writer below is served beside them.
  std::vector<WitnessConnection> connections;
  for (const HostilePeer& peer : peers) {
    SCOPED_TRACE(peer.name);
    // Connections are added in the order of the peers, since the loop after the write pairs
    // connections[i] with peers[i].
    connections.push_back(Connect(listener));
    for (std::size_t i = 0; i < peer.records.size(); ++i) {
      ASSERT_TRUE(connections.back().Send(peer.records[i], 10'000));
      // The answer to the last record stays unread until the writer has been served.
      // BackwardAcknowledgment sends three records: the Stable answers to the header and to 131072
      // are read here, the refusal of 65536 further down.
      if (i + 1 < peer.records.size()) {
        const auto answer = AnswerOn(connections.back());
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->answer, Answer::Stable);
      }
    }
  }
  const auto served = RunProcess(WriteArgs(listener.Witness(), "4M"), dir.Path());
  EXPECT_EQ(served.exitCode, 0) << served.err;
  for (std::size_t i = 0; i < std::size(peers); ++i) {
    SCOPED_TRACE(peers[i].name);
    if (peers[i].last) {
      const auto answer = AnswerOn(connections[i]);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->answer, *peers[i].last);
    }
    // For the peers without an expected answer this is the whole check: any byte sent before the
    // close would make it false.
    EXPECT_TRUE(LetGo(connections[i]));
  }
  // The writer's run and the two well-begun ones; nothing of the peers refused.
  EXPECT_EQ(JournalsIn(listener.Journals()).size(), 3u);
  const auto backward = JournalAt(listener.Journals() / (cli::RunIdText(SomeRun(7).runId) + ".witness"));
  ASSERT_TRUE(backward);
  // The refused 65536 must leave the journal at the 131072 acknowledged before it.
  EXPECT_EQ(backward->acknowledgedBytes, 2 * block);
  listener.Process().Signal(SIGTERM);
  EXPECT_EQ(listener.Process().WaitForExit(), 0) << listener.Process().Log();
}

TEST(CliTcpWitness, ConnectionsBeyondTheCapAreTurnedAway) {
  ScratchDir dir;
  Listener listener(DISKTEST_CLI, dir.Path());
  constexpr int cap = 64;
  std::vector<WitnessConnection> held;
  // Each begun run holds its connection until the writer goes.
  for (int i = 0; i < cap; ++i) {
    // The vector keeps each connection open; one destroyed at the end of its turn would no longer
    // count towards the cap. The ids 0 to 63 make every header a run of its own.
    held.push_back(Connect(listener));
    ASSERT_TRUE(held.back().Send(cli::WitnessHeaderRecord(SomeRun(static_cast<std::uint8_t>(i))),
                                 10'000));
    // Waiting for the answer proves that this connection is being served before the next is
    // opened, so the one after the loop is really the 65th.
    const auto answer = AnswerOn(held.back());
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->answer, cli::WitnessAnswer::Stable);
  }
  WitnessConnection beyond = Connect(listener);
  // Busy arrives although this peer has sent nothing: the listener turns it away on connecting.
  const auto answer = AnswerOn(beyond);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->answer, cli::WitnessAnswer::Busy);
  EXPECT_TRUE(LetGo(beyond));
}

// The temporary stream is destroyed at the end of its statement, so the secret is on file before
// the permissions change. They replace the ones that the umask left.
fs::path TokenFile(const fs::path& path, const std::string& secret, fs::perms perms) {
  std::ofstream(path) << secret << "\n";
  fs::permissions(path, perms);
  return path;
}

// The token keeps out whoever does not know it, on either side, and never shows.
TEST(CliTcpWitness, AListenerWithATokenServesOnlyPeersThatProveIt) {
  ScratchDir dir;
  constexpr fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  const std::string secret = "a shared secret of the lab";
  const fs::path token = TokenFile(dir.Path() / "token", secret, ownerOnly);
  const fs::path other = TokenFile(dir.Path() / "other", "another secret, not the lab's", ownerOnly);
  // Holds the right secret, so the group's read permission is the one thing that can get it
  // refused.
  const fs::path open = TokenFile(dir.Path() / "open", secret, ownerOnly | fs::perms::group_read);
  const fs::path guarded = NewFolder(dir.Path() / "guarded");
  const fs::path plain = NewFolder(dir.Path() / "plain");
  Listener withToken(DISKTEST_CLI, guarded, {"--token", token.string()});
  Listener without(DISKTEST_CLI, plain);
  const struct {
    const char* name;
    const Listener& listener;
    std::vector<std::string> token;
    int exitStatus;
    const char* said;
  } cases[] = {
      {"TheSameToken", withToken, {"--token", token.string()}, 0, "Disk Write Test: END"},
      {"NoToken", withToken, {}, 1, "serves only peers that prove its token"},
      {"AnotherToken", withToken, {"--token", other.string()}, 1, "it does not know the token"},
      {"ATokenToAListenerWithout", without, {"--token", token.string()}, 1, "it takes no token"},
      {"ATokenFileOthersMayRead", withToken, {"--token", open.string()}, 1, "chmod 600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir folder;
    std::vector<std::string> args = WriteArgs(c.listener.Witness(), "1M");
    args.insert(args.end(), c.token.begin(), c.token.end());
    const auto result = RunProcess(args, folder.Path());
    EXPECT_EQ(result.exitCode, c.exitStatus) << result.err;
    EXPECT_TRUE(Has(result.out + result.err, c.said)) << result.out << result.err;
    // The check file exists exactly where the write succeeded: each refusal has to come before the
    // file is made.
    EXPECT_EQ(fs::exists(folder.Path() / "Chkfl.txt"), c.exitStatus == 0);
    if (c.exitStatus == 0) {
      std::vector<std::string> verify = {DISKTEST_CLI, "verify", "--witness",
                                         c.listener.Witness()};
      // Reading the journal back takes the token as well as writing it did.
      verify.insert(verify.end(), c.token.begin(), c.token.end());
      const auto verified = RunCliWithJson(verify, folder.Path());
      EXPECT_EQ(verified.process.exitCode, 0) << verified.process.err;
      EXPECT_EQ(verified.json["durability"]["acknowledged_bytes"], 1 << 20);
    }
  }
  // Of the four writes sent to this listener one was accepted, and the others may leave no journal
  // behind.
  EXPECT_EQ(JournalsIn(withToken.Journals()).size(), 1u);
  EXPECT_TRUE(JournalsIn(without.Journals()).empty());
  EXPECT_FALSE(Has(withToken.Process().Log(), secret));
}

// The relative name resolves against the scratch folder, the working directory of the process.
// Port 0 lets the system pick a free port, so the folder is the only thing that can be refused.
TEST(CliTcpWitness, AJournalFolderThatIsNoFolderIsRefused) {
  ScratchDir dir;
  std::ofstream(dir.Path() / "file") << "x";
  const auto result = RunProcess(
      {DISKTEST_CLI, "witness", "--listen", "127.0.0.1:0", "--journal", "file"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(Has(result.err, "the journal folder file cannot be opened")) << result.err;
}

}  // namespace
}  // namespace disktest
