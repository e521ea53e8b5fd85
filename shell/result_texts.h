// What the result window says of a run: one bottom line, then the figures as disktest-cli
// prints them at the end of the same run.
#pragma once

#include <QString>
#include <QStringList>

#include "core/run_report.h"

namespace disktest::shell {

struct ResultTexts {
  // For a verify: no damage, data lost, or a fake medium and what it holds; for the other tests
  // the average, slowest and fastest speed.
  QString bottomLine;
  QStringList figures;
};

ResultTexts ResultTextsOf(const RunReport& report);

}  // namespace disktest::shell
