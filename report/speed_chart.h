// The speed chart: one curve per run, its average as a dashed line, axes with units.
#pragma once

#include <QPainter>
#include <vector>

#include "report/report_layout.h"
#include "report/run_summary.h"

namespace disktest::report {

// Draws the chart into layout.plot and the axis labels around it. Each curve is one polyline
// in its run's colour (RunColour); nothing else is stroked in that colour.
void PaintSpeedChart(QPainter& painter, const ReportLayout& layout, const ChartAxes& axes,
                     const std::vector<RunSummary>& runs);

}  // namespace disktest::report
