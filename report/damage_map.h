// A verify's map of the check file: the sound part, each damage extent in its class's colour,
// and the capacity verdict written on it.
#pragma once

#include <QPainter>
#include <QRectF>

#include "report/run_summary.h"

namespace disktest::report {

// Draws the map of run's damage into bar (its heading above, its offsets and class legend
// below). highestBytes: the offset at the bar's right end; the ticks follow ByteTicks, so a
// chart over offsets with the same highest value lines up with the map. Each extent is one
// rectangle filled in DamageClassColour with no outline, at least one pixel wide.
void PaintDamageMap(QPainter& painter, const QRectF& bar, double scale, double highestBytes,
                    const RunSummary& run);

// The offset the map of run reaches: its file size, checked bytes, extents and verdict.
double MapHighestBytes(const RunSummary& run);

}  // namespace disktest::report
