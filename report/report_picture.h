// The whole picture of one or more runs: title, legend, speed chart and damage maps.
#pragma once

#include <QPainter>
#include <QSizeF>
#include <vector>

#include "report/report_layout.h"
#include "report/run_summary.h"

namespace disktest::report {

// The layout PaintReport uses for these runs at this size.
ReportLayout LayoutFor(QSizeF size, const std::vector<RunSummary>& runs);

// Paints the picture of runs onto painter, whose device is size pixels large.
void PaintReport(QPainter& painter, QSizeF size, const std::vector<RunSummary>& runs);

}  // namespace disktest::report
