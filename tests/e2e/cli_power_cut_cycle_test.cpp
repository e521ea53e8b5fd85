// disktest-cli cycle --power-cut: writes with flushes as new runs until it is stopped, verifies
// at each start what the last one left against the witness, and never asks for a restart.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "background_process.h"
#include "cli/witness_records.h"
#include "cycle_test.h"
#include "file_contents.h"
#include "poll_until.h"
#include "process_runner.h"
#include "witness_journal_file.h"
#include "witness_listener.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::Has;
using testing::JournalAt;

constexpr std::int64_t block = 65536;
constexpr const char* againstTheWitness =
    "cycle: verifying the check file against the witness journal";
constexpr const char* firstWrite = "cycle: write 1 since this start";
constexpr const char* lostAcknowledged = "the medium lost data it had acknowledged as written";

class CliPowerCutCycle : public testing::CycleTest {
 protected:
  CliPowerCutCycle() { fs::create_directory(witnessFolder_); }

  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args{DISKTEST_CLI, "cycle", "--power-cut", "--flush-every", "64K"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::vector<std::string> Witnessed(const std::string& size) const {
    return Args({"--size", size, "--witness", Journal().string()});
  }
  fs::path Journal() const { return witnessFolder_ / "cycle.wit"; }

  // Runs args until the log shows said, then sends signal and waits for the end: the exit
  // status (-1 after a kill) and the log.
  std::pair<int, std::string> RunUntil(const std::vector<std::string>& args,
                                       const std::function<bool(const std::string&)>& said,
                                       int signal) {
    // A log of its own: the last one's lines would pass for this one's before it has started.
    const fs::path log = dir_.Path() / ("cycle-" + std::to_string(++runs_) + ".log");
    testing::BackgroundProcess program(args, work_, log, CycleEnvironment());
    if (!testing::PollUntil([&] { return said(program.Log()); }, 60000, 2)) {
      return {-2, program.Log()};
    }
    program.Signal(signal);
    const int status = signal == SIGKILL ? -1 : program.WaitForExit(60000);
    return {status, program.Log()};
  }

  // A run of the plain write that leaves the check file and its journal, every block
  // acknowledged, as a cycle's write that finished leaves them.
  void WriteAcknowledged(const std::string& size) const {
    const auto written = testing::RunProcess(
        {DISKTEST_CLI, "write", "--size", size, "--flush-every", "64K", "--witness",
         Journal().string()},
        work_, 60000, CycleEnvironment());
    ASSERT_EQ(written.exitCode, 0) << written.err;
  }

  void ExpectVerifiedAfterAKill(const std::vector<std::string>& args,
                                const std::function<bool()>& recorded);

  fs::path witnessFolder_ = dir_.Path() / "witness";
  int runs_ = 0;
};

struct SignalCase {
  const char* name;
  int signal;
};

class CliPowerCutCycleSignal : public CliPowerCutCycle,
                               public ::testing::WithParamInterface<SignalCase> {};

// Started without a check file, it writes run after run, each acknowledged into a new journal,
// until the signal; the restart stand-in is read only once the program has ended.
TEST_P(CliPowerCutCycleSignal, WritesRunAfterRunUntilStoppedAndNeverRestarts) {
  const auto [status, log] = RunUntil(
      Witnessed("1M"),
      [&](const std::string& seen) {
        const auto journal = JournalAt(Journal());
        return Has(seen, "cycle: write 3 since this start") && journal && journal->records > 0;
      },
      GetParam().signal);
  EXPECT_EQ(status, 128 + GetParam().signal) << log;
  EXPECT_FALSE(fs::exists(record_)) << "a restart was requested\n" << log;
  EXPECT_FALSE(Has(log, "restart")) << log;
  EXPECT_FALSE(Has(log, "cycle: verifying")) << log;
  EXPECT_TRUE(Has(log, "flushed every 65,536 bytes, each flush recorded in the witness " +
                           Journal().string()))
      << log;
  const auto journal = JournalAt(Journal());
  ASSERT_TRUE(journal) << "the journal the stop left does not parse";
  EXPECT_EQ(journal->identity.place, fs::weakly_canonical(CheckFile()).string());
  EXPECT_EQ(journal->identity.blockSize, block);
  EXPECT_LE(journal->acknowledgedBytes, std::int64_t{1} << 20);
}

INSTANTIATE_TEST_SUITE_P(Table, CliPowerCutCycleSignal,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT},
                                           SignalCase{"Sigterm", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cycle killed in the middle of its writes, as a cut would end it, once recorded says the
// witness holds a few acknowledgments: started again, it verifies the check file against the
// journal of the run it was writing, then writes on.
void CliPowerCutCycle::ExpectVerifiedAfterAKill(const std::vector<std::string>& args,
                                                const std::function<bool()>& recorded) {
  const auto [killedStatus, killedLog] =
      RunUntil(args, [&](const std::string&) { return recorded(); }, SIGKILL);
  ASSERT_EQ(killedStatus, -1) << killedLog;
  const auto [status, log] =
      RunUntil(args, [](const std::string& seen) { return Has(seen, firstWrite); }, SIGINT);
  EXPECT_EQ(status, 130) << log;
  const auto verified = log.find(againstTheWitness);
  ASSERT_NE(verified, std::string::npos) << log;
  EXPECT_LT(verified, log.find(firstWrite)) << log;
  EXPECT_TRUE(Has(log, " bytes the medium acknowledged as written came back")) << log;
  EXPECT_FALSE(fs::exists(record_)) << "a restart was requested\n" << log;
}

TEST_F(CliPowerCutCycle, AfterAKillItVerifiesAgainstTheWitnessFirstThenWritesOn) {
  ExpectVerifiedAfterAKill(Witnessed("64M"), [&] {
    const auto journal = JournalAt(Journal());
    return journal && journal->records >= 4;
  });
}

// The same with the witness on another machine: the listener's journal of the killed run.
TEST_F(CliPowerCutCycle, OverTcpAKilledCycleIsVerifiedAgainstTheListenersJournal) {
  testing::Listener listener(DISKTEST_CLI, witnessFolder_);
  ExpectVerifiedAfterAKill(Args({"--size", "64M", "--witness", listener.Witness()}), [&] {
    for (const auto& entry : fs::directory_iterator(listener.Journals())) {
      if (const auto journal = JournalAt(entry.path()); journal && journal->records >= 4) {
        return true;
      }
    }
    return false;
  });
}

// What a start finds, and what the cycle makes of it.
struct StartCase {
  const char* name;
  std::vector<std::string> args;  // the second start's besides --size 1M; JOURNAL: the journal
  std::function<void(const fs::path& check, const fs::path& journal)> change;  // after the write
  std::vector<std::string> said;                    // in this order
  bool writesOn;  // else it ends by itself with exit 1 and the check file as it found it
};

class CliPowerCutCycleStart : public CliPowerCutCycle,
                              public ::testing::WithParamInterface<StartCase> {};

void ZeroFirstBlock(const fs::path& check, const fs::path&) {
  std::fstream file(check, std::ios::binary | std::ios::in | std::ios::out);
  const std::string zeros(block, '\0');
  file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

TEST_P(CliPowerCutCycleStart, VerifiesTheCheckFileItFindsAndGoesOnOrStops) {
  const StartCase& c = GetParam();
  WriteAcknowledged("1M");
  c.change(CheckFile(), Journal());
  const std::string before = testing::FileContents(CheckFile());
  std::vector<std::string> extra{"--size", "1M"};
  for (const std::string& arg : c.args) {
    extra.push_back(arg == "JOURNAL" ? Journal().string() : arg);
  }
  // Where it goes on, the signal ends it; where it stops, it ends by itself.
  const auto [status, log] =
      c.writesOn
          ? RunUntil(Args(extra), [](const std::string& seen) { return Has(seen, firstWrite); },
                     SIGINT)
          : [&] {
              const auto ended = testing::RunProcess(Args(extra), work_, 60000, CycleEnvironment());
              return std::pair{ended.exitCode, ended.out + ended.err};
            }();
  std::size_t at = 0;
  for (const std::string& line : c.said) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(Has(log, firstWrite), c.writesOn) << log;
  EXPECT_EQ(status, c.writesOn ? 130 : 1) << log;
  if (!c.writesOn) {
    EXPECT_EQ(testing::FileContents(CheckFile()), before);
  }
  EXPECT_FALSE(fs::exists(record_)) << "a restart was requested\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliPowerCutCycleStart,
    ::testing::Values(
        StartCase{"AllAcknowledgedCameBack",
                  {"--witness", "JOURNAL"},
                  [](const fs::path&, const fs::path&) {},
                  {againstTheWitness,
                   "durability: all 1,048,576 bytes the medium acknowledged as written came back",
                   firstWrite},
                  true},
        StartCase{"ALiarLostAnAcknowledgedBlock",
                  {"--witness", "JOURNAL"},
                  ZeroFirstBlock,
                  {againstTheWitness,
                   "cycle: the verify failed; the check file and the witness stay as they are",
                   lostAcknowledged},
                  false},
        StartCase{"NoJournalOfTheCheckFilesRun",
                  {"--witness", "JOURNAL"},
                  [](const fs::path&, const fs::path& journal) { fs::remove(journal); },
                  {"cycle: no witness journal of the check file's run (the witness journal ",
                   "could not be read", "; verifying without it", "Disk Read Test: END !",
                   firstWrite},
                  true},
        StartCase{"NoWitnessShowsTheLossAndGoesOn",
                  {},
                  ZeroFirstBlock,
                  {"cycle: verifying the check file without a witness",
                   "bottom line:", firstWrite, ", with no witness, until the power is cut"},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
