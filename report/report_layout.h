// Where the parts of a picture go and how the speed chart maps its values to points. Shared by
// the painter and the tests that look for the curve's pixels.
#pragma once

#include <QRectF>
#include <QPointF>
#include <QSizeF>
#include <vector>

#include "report/axis_ticks.h"
#include "report/run_summary.h"

namespace disktest::report {

struct ReportLayout {
  double scale = 1.0;        // the picture's size against the 1200 x 750 it is designed for
  QRectF title;              // the command line and the settings
  QRectF legend;             // one line per run
  QRectF plot;               // the speed chart's inner area, without its axis labels
  std::vector<QRectF> maps;  // one damage map bar per run with damage, below the chart
};

// The layout of a picture of this size with runCount legend lines and mapCount damage maps.
ReportLayout LayoutReport(QSizeF size, int runCount, int mapCount);

struct ChartAxes {
  bool xIsOffset = false;  // offsets in the check file; else seconds since the run's start
  AxisTicks x;             // in a byte unit or seconds
  AxisTicks y;             // in MB/s
};

// The axes for these runs: offsets when every run with a per-second series has its offsets,
// time otherwise; the ranges hold every run's series (and, for offsets, its file size).
ChartAxes AxesFor(const std::vector<RunSummary>& runs);

// The point of the chart for x (bytes or seconds, by axes.xIsOffset) and a speed in bytes/s.
QPointF ChartPoint(const QRectF& plot, const ChartAxes& axes, double x, double bytesPerSecond);

// A run's curve: for each second a level from where it began to where it ended; with more
// seconds than the plot has pixel columns, a level for each run of a few seconds at their mean.
std::vector<QPointF> CurvePoints(const QRectF& plot, const ChartAxes& axes, const RunSummary& run);

}  // namespace disktest::report
