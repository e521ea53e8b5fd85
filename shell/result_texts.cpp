/*
 * Puts a run's report into words, for the result window and for a stream. Both ways start from the
 * lines of cli::VerdictOf: when there are none, ResultTextsOf falls back to a line of speeds and
 * WriteVerdict writes nothing. The text of report::FiguresText comes last in both.
 */
#include "shell/result_texts.h"

#include <QCoreApplication>
#include <string>
#include <string_view>

#include "cli/json_summary.h"
#include "cli/run_driver.h"
#include "report/axis_ticks.h"
#include "report/run_figures.h"

namespace disktest::shell {
namespace {

constexpr std::string_view bottomLinePrefix = "bottom line: ";
constexpr std::string_view verdictPrefix = "verdict: ";

QString Tr(const char* text) { return QCoreApplication::translate("ResultWindow", text); }

QString Speed(std::int64_t bytesPerSecond) {
  return QString::fromStdString(report::ShortSpeed(static_cast<double>(bytesPerSecond)));
}

// The verdict's own line without its label, as a sentence.
QString Sentence(std::string_view line, std::string_view label) {
  // A line without the label is kept whole. With it, "verdict: data lost" becomes "Data lost".
  if (line.starts_with(label)) line.remove_prefix(label.size());
  QString sentence = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
  return sentence;
}

QString SpeedLine(const RunReport& run, const report::RunFigures& figures) {
  if (run.outcome.openFailed) return Tr("Nothing was measured: the file could not be opened");
  if (run.outcome.measureFailed) return Tr("Nothing was measured: its size is not known");
  const QString average = Speed(BytesPerSecond(run.bytesMoved, run.elapsedMs));
  // Both figures are dereferenced below, so one missing is enough to give the average alone.
  if (!figures.slowestSecond || !figures.fastestSecond) return Tr("Average %1").arg(average);
  return Tr("Average %1, slowest second %2, fastest second %3")
      .arg(average, Speed(figures.slowestSecond->bytesPerSecond),
           Speed(figures.fastestSecond->bytesPerSecond));
}

}  // namespace

ResultTexts ResultTextsOf(const RunReport& report) {
  ResultTexts texts;
  const std::vector<std::string> verdict = cli::VerdictOf(report);
  const report::RunFigures figures = cli::FiguresOf(report);
  auto line = verdict.begin();
  if (verdict.empty()) {
    texts.bottomLine = SpeedLine(report, figures);
  } else if (line->starts_with(bottomLinePrefix)) {
    // The iterator moves on, so the loop below does not repeat this line among the figures.
    texts.bottomLine = Sentence(*line++, bottomLinePrefix);
  } else {
    // Here the iterator stays: a lone "verdict: data lost" gives the bottom line "Data lost" and
    // is also the first of the figures, label included.
    texts.bottomLine = Sentence(*line, verdictPrefix);
  }
  for (; line != verdict.end(); ++line) texts.figures.push_back(QString::fromStdString(*line));
  if (const std::string shown = report::FiguresText(figures); !shown.empty()) {
    texts.figures.push_back(QString::fromStdString(shown));
  }
  return texts;
}

void WriteVerdict(const RunReport& report, std::FILE* file) {
  std::vector<std::string> lines = cli::VerdictOf(report);
  if (lines.empty()) return;
  // This text may be empty; the loop skips empty lines, so no blank line is written.
  lines.push_back(report::FiguresText(cli::FiguresOf(report)));
  for (const std::string& line : lines) {
    if (!line.empty()) std::fprintf(file, "%s\n", line.c_str());
  }
}

}  // namespace disktest::shell
