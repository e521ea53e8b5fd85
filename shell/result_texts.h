// What the result window says of a run: one bottom line, then the figures as disktest-cli
// prints them at the end of the same run.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

#include "core/run_report.h"

namespace disktest::shell {

struct ResultTexts {
  // For a verify: no damage, data lost, or a fake medium and what it holds; for the other tests
  // the average, slowest and fastest speed.
  QString bottomLine;
  QStringList figures;
};

ResultTexts ResultTextsOf(const RunReport& report);

// A verify's verdict and the run's figures, one line each, to file as disktest-cli writes them
// at its end; nothing for a run without them.
void WriteVerdict(const RunReport& report, std::FILE* file);

}  // namespace disktest::shell
