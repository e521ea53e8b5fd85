// The result window's bottom line for the runs that the verify cases leave out: the speeds of
// the other tests, and the tests that measured nothing.
#include "shell/result_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace disktest {
namespace {

// Pairs a run with what ResultTextsOf must say about it. The bottom line and the figures are both
// compared whole, so an empty list of figures demands that there are none.
struct TextsCase {
  const char* name;
  RunReport run;
  const char* bottomLine;
  std::vector<const char*> figures;
};

void PrintTo(const TextsCase& texts, std::ostream* out) { *out << texts.name; }

// Each element is the bytes of one full second, stored along with the running total. {100'000'000,
// 300'000'000, 200'000'000} gives totals of 100, 400 and 600 million over 3000 ms, hence the
// average of 200 MB/s.
RunReport WriteOf(std::vector<std::int64_t> seconds) {
  RunReport run;
  run.command = "write";
  std::int64_t reached = 0;
  for (const std::int64_t bytes : seconds) {
    reached += bytes;
    run.seconds.push_back({bytes, reached});
  }
  run.bytesMoved = reached;
  run.elapsedMs = static_cast<std::int64_t>(seconds.size()) * 1000;
  return run;
}

// Sets exactly one of the two failure flags, so a case shows one reason at a time.
RunReport Failed(const char* command, bool openFailed) {
  RunReport run;
  run.command = command;
  run.outcome.openFailed = openFailed;
  run.outcome.measureFailed = !openFailed;
  if (std::string(command) == "verify") run.outcome.damage.emplace(65536);
  return run;
}

const TextsCase textsCases[] = {
    {"write", WriteOf({100'000'000, 300'000'000, 200'000'000}),
     "Average 200 MB/s, slowest second 100 MB/s, fastest second 300 MB/s",
     {"slowest second 100 MB/s at 0, fastest 300 MB/s at 95.4 MiB"}},
    {"random read with no whole second",
     [] {
       // With seconds left empty only the average can be given: 50,000,000 bytes in 500 ms is 100
       // MB/s.
       RunReport run;
       run.command = "random";
       run.bytesMoved = 50'000'000;
       run.elapsedMs = 500;
       return run;
     }(),
     "Average 100 MB/s", {}},
    {"write that could not open", Failed("write", true),
     "Nothing was measured: the file could not be opened", {}},
    {"replay that could not measure", Failed("replay", false),
     "Nothing was measured: its size is not known", {}},
    {"verify that could not open", Failed("verify", true),
     "Nothing was verified: the check file could not be opened",
     {"verdict: nothing was verified: the check file could not be opened"}},
};

class ResultTextsTest : public ::testing::TestWithParam<TextsCase> {};

TEST_P(ResultTextsTest, SaysWhatTheRunDid) {
  const TextsCase& expected = GetParam();
  const shell::ResultTexts texts = shell::ResultTextsOf(expected.run);
  EXPECT_EQ(texts.bottomLine.toStdString(), expected.bottomLine);
  std::vector<std::string> figures;
  for (const QString& line : texts.figures) figures.push_back(line.toStdString());
  EXPECT_EQ(figures, std::vector<std::string>(expected.figures.begin(), expected.figures.end()));
}

// The case names hold spaces, which GoogleTest does not take in test names, so the tests keep
// their index as name.
INSTANTIATE_TEST_SUITE_P(Runs, ResultTextsTest, ::testing::ValuesIn(textsCases));

}  // namespace
}  // namespace disktest
