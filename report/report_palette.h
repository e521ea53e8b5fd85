// The colours of the pictures: one per run's curve, one per damage class.
#pragma once

#include <QColor>
#include <cstddef>

#include "core/damage_report.h"

namespace disktest::report {

// The colour of the index-th run's curve (repeats after eight runs).
QColor RunColour(std::size_t index);
// The darker shade of the run's average line, so the curve's own colour marks only its curve.
QColor AverageColour(std::size_t index);
// The colour of a damage class's extents.
QColor DamageClassColour(DamageClass kind);
// The map's checked and sound part, and the part that the verify did not reach.
QColor SoundColour();
QColor UncheckedColour();

}  // namespace disktest::report
