/*
 * Works out where the parts of a report picture go and turns runs into axes and curve points,
 * without painting anything. LayoutReport gives the plot rectangle and AxesFor the ranges and
 * units; ChartPoint combines the two, and CurvePoints sends each end of a level through it. The
 * axes are shared by all runs, so they must be built from the whole list before a single run's
 * curve is computed.
 */
#include "report/report_layout.h"

#include <algorithm>
#include <cmath>

namespace disktest::report {
namespace {

constexpr double designWidth = 1200.0;
constexpr double designHeight = 750.0;
constexpr int maxXTicks = 10;
constexpr int maxYTicks = 8;
// Room above the highest level, so a flat curve never lies on the frame.
constexpr double headroom = 1.05;

double HighestX(const std::vector<RunSummary>& runs, bool xIsOffset) {
  double highest = 0;
  for (const RunSummary& run : runs) {
    if (xIsOffset) {
      if (!run.secondOffsets.empty()) {
        // Takes the last offset as the furthest that the run reached.
        highest = std::max(highest, static_cast<double>(run.secondOffsets.back()));
      }
      // The file size counts too, so the axis reaches the file's end even if the run stopped
      // before it.
      if (run.totalSizeBytes) highest = std::max(highest, static_cast<double>(*run.totalSizeBytes));
    } else {
      const double part = run.lastPart ? run.lastPart->seconds : 0.0;
      // One entry is one whole second, so 10 entries and a last part of 0.4 s reach 10.4.
      highest = std::max(highest, static_cast<double>(run.seconds.size()) + part);
    }
  }
  return highest;
}

}  // namespace

ReportLayout LayoutReport(QSizeF size, int runCount, int mapCount) {
  ReportLayout layout;
  // Below 480 x 300 the scale stays at 0.4, so the parts shrink no further.
  layout.scale = std::clamp(std::min(size.width() / designWidth, size.height() / designHeight),
                            0.4, 4.0);
  const double s = layout.scale;
  const double left = 84 * s;
  const double right = size.width() - 28 * s;
  double y = 14 * s;
  layout.title = QRectF(left, y, right - left, 50 * s);
  y += 56 * s;
  layout.legend = QRectF(left, y, right - left, 20 * s * std::max(runCount, 1));
  y = layout.legend.bottom() + 12 * s;
  constexpr double mapBlock = 104;  // its heading, bar, tick labels and class legend
  const double mapsHeight = mapBlock * s * mapCount;
  const double axisBelow = 52 * s;  // tick labels and the axis title
  // The plot gets the height that the fixed parts leave. For 1200 x 750 with one run and one map
  // it runs from 102 to 750 - 12 - 104 - 52 = 582, and the map's bar starts at 658.
  const double plotBottom = size.height() - 12 * s - mapsHeight - axisBelow;
  // The lower limit keeps the height positive, however many legend lines and maps there are.
  layout.plot = QRectF(left, y, right - left, std::max(plotBottom - y, 20 * s));
  double mapTop = layout.plot.bottom() + axisBelow + 24 * s;
  for (int i = 0; i < mapCount; ++i) {
    layout.maps.emplace_back(left, mapTop, right - left, 34 * s);
    mapTop += mapBlock * s;
  }
  return layout;
}

ChartAxes AxesFor(const std::vector<RunSummary>& runs) {
  ChartAxes axes;
  bool anySeries = false;
  axes.xIsOffset = true;
  double highestSpeed = 0;
  for (const RunSummary& run : runs) {
    // A run without a series has no curve and so no say in the kind of axis.
    if (run.seconds.empty()) continue;
    anySeries = true;
    // One series without offsets switches the chart to time for all runs, since they share the x
    // axis.
    if (run.secondOffsets.empty()) axes.xIsOffset = false;
    for (const std::int64_t bytes : run.seconds) {
      highestSpeed = std::max(highestSpeed, static_cast<double>(bytes));
    }
    if (run.lastPart) highestSpeed = std::max(highestSpeed, run.lastPart->bytesPerSecond);
  }
  if (!anySeries) axes.xIsOffset = false;
  axes.x = axes.xIsOffset ? ByteTicks(HighestX(runs, true), maxXTicks)
                          : NiceTicks(HighestX(runs, false), maxXTicks, {"s", 1.0});
  // The ticks are computed in MB/s, and the unit's size of 1e6 lets ChartPoint turn them back into
  // bytes per second. A peak of 200 MB/s asks for a range of 210.
  axes.y = NiceTicks(highestSpeed * headroom / 1e6, maxYTicks, {"MB/s", 1e6});
  return axes;
}

QPointF ChartPoint(const QRectF& plot, const ChartAxes& axes, double x, double bytesPerSecond) {
  const double xTop = axes.x.top * axes.x.unit.size;
  const double yTop = axes.y.top * axes.y.unit.size;
  // Painter coordinates grow downwards, so the speed is subtracted from the bottom: 0 lies on the
  // lower edge and yTop on the upper one.
  return {plot.left() + plot.width() * x / xTop, plot.bottom() - plot.height() * bytesPerSecond / yTop};
}

std::vector<QPointF> CurvePoints(const QRectF& plot, const ChartAxes& axes, const RunSummary& run) {
  const std::size_t count = run.seconds.size();
  // No more levels than the plot has pixel columns: beyond that a curve only grows the file.
  // A level then stands for a few seconds in a row, at their mean speed.
  const auto columns = static_cast<std::size_t>(std::max(1.0, std::ceil(plot.width())));
  // Rounded up: 3000 seconds on 1088 columns give 3 seconds per level and 1000 levels. An empty
  // series gives 0, which is why reserve guards its division; the loop then does not run.
  const std::size_t perLevel = (count + columns - 1) / columns;
  std::vector<QPointF> points;
  points.reserve((count / std::max<std::size_t>(perLevel, 1) + 1) * 2);
  // Needs one offset for each second, because the loop uses the same index for both lists.
  const bool byOffset = axes.xIsOffset && run.secondOffsets.size() == count;
  for (std::size_t first = 0; first < count; first += perLevel) {
    // The index of the group's last second, itself included. The final group may be shorter, so
    // the mean divides by its real length.
    const std::size_t last = std::min(count, first + perLevel) - 1;
    double bytes = 0;
    for (std::size_t i = first; i <= last; ++i) bytes += static_cast<double>(run.seconds[i]);
    const double speed = bytes / static_cast<double>(last - first + 1);
    const double end =
        byOffset ? static_cast<double>(run.secondOffsets[last]) : static_cast<double>(last + 1);
    // An offset marks where its second ended, so the start is that offset less the second's bytes:
    // a second of 150 bytes that ended at 250 began at 100. The result is kept from going below 0.
    const double begin =
        byOffset ? std::max(0.0, static_cast<double>(run.secondOffsets[first]) -
                                     static_cast<double>(run.seconds[first]))
                 : static_cast<double>(first);
    // Two points at the same height make a flat step; the line to the next pair forms the jump
    // between levels.
    points.push_back(ChartPoint(plot, axes, begin, speed));
    points.push_back(ChartPoint(plot, axes, end, speed));
  }
  if (run.lastPart && !run.seconds.empty()) {
    // From where the last whole second ended to the run's end, at the part's own speed.
    const double speed = run.lastPart->bytesPerSecond;
    const double begin = byOffset ? static_cast<double>(run.secondOffsets.back())
                                  : static_cast<double>(run.seconds.size());
    const double end = byOffset ? static_cast<double>(run.lastPart->offset.value_or(0))
                                : begin + run.lastPart->seconds;
    // On an offset axis the part is drawn only if its offset is known, so the 0 put in above for a
    // missing one does not reach the curve.
    if (!byOffset || run.lastPart->offset) {
      points.push_back(ChartPoint(plot, axes, begin, speed));
      points.push_back(ChartPoint(plot, axes, end, speed));
    }
  }
  return points;
}

}  // namespace disktest::report
