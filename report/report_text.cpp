/*
 * Chooses the pictures' font by text role, in pixels that grow with the scale.
 */
#include "report/report_text.h"

#include <algorithm>

namespace disktest::report {

QFont ReportFont(TextRole role, double scale) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  const double pixels = role == TextRole::Title ? 19 : role == TextRole::Normal ? 14 : 12;
  // Rounds to the nearest pixel with a floor of 6: Normal at scale 0.25 comes to 4 and is raised
  // to 6.
  font.setPixelSize(std::max(6, static_cast<int>(pixels * scale + 0.5)));
  if (role == TextRole::Title) font.setBold(true);
  return font;
}

}  // namespace disktest::report
