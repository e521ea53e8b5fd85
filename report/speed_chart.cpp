/*
 * Draws the speed chart in layers: grid, then each run's curve with its average, then the frame
 * and the texts. Every position goes through ChartPoint or CurvePoints with the same plot
 * rectangle and axes, so grid lines, labels and curves agree. Pixel sizes are multiplied by
 * layout.scale, which keeps the proportions at any output size. The helpers leave their pen and
 * font set on the painter, so later steps set what they need or rely on what the step before left.
 */
#include "report/speed_chart.h"

#include <algorithm>

#include "report/report_palette.h"
#include "report/report_text.h"

namespace disktest::report {
namespace {

// A colour built from a plain number is opaque: QColor ignores the alpha byte, so the missing top
// byte does not make it transparent.
const QColor frameColour(0x333333);
const QColor gridColour(0xdddddd);
const QColor labelColour(0x222222);

void PaintGrid(QPainter& painter, const ReportLayout& layout, const ChartAxes& axes) {
  const QRectF& plot = layout.plot;
  const double s = layout.scale;
  painter.setPen(QPen(gridColour, 1.0 * s));
  // Tick values are held in the axis's unit, while ChartPoint takes plain quantities: a tick of 3
  // with a unit size of 1000000 is placed at 3000000. The 0 is only a filler for the other
  // coordinate, which is not used.
  for (const double value : axes.x.values) {
    const double x = ChartPoint(plot, axes, value * axes.x.unit.size, 0).x();
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  for (const double value : axes.y.values) {
    const double y = ChartPoint(plot, axes, 0, value * axes.y.unit.size).y();
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
}

void PaintAxisLabels(QPainter& painter, const ReportLayout& layout, const ChartAxes& axes,
                     const std::vector<RunSummary>& runs) {
  const QRectF& plot = layout.plot;
  const double s = layout.scale;
  painter.setPen(labelColour);
  painter.setFont(ReportFont(TextRole::Small, s));
  // The labels are indexed by the tick values' index, so axes.x.labels must be at least as long as
  // axes.x.values; the same holds for y.
  for (std::size_t i = 0; i < axes.x.values.size(); ++i) {
    const double x = ChartPoint(plot, axes, axes.x.values[i] * axes.x.unit.size, 0).x();
    // The box is centred on the tick: at scale 2 it starts 100 pixels to its left and is 200 wide.
    // It ends 22 units below the plot, just above the axis title, which begins at 24.
    painter.drawText(QRectF(x - 50 * s, plot.bottom() + 4 * s, 100 * s, 18 * s),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(axes.x.labels[i]));
  }
  for (std::size_t i = 0; i < axes.y.values.size(); ++i) {
    const double y = ChartPoint(plot, axes, 0, axes.y.values[i] * axes.y.unit.size).y();
    // The box ends 6 units left of the plot (-58 + 52), so right-aligned numbers keep that gap
    // whatever their length.
    painter.drawText(QRectF(plot.left() - 58 * s, y - 9 * s, 52 * s, 18 * s),
                     Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(axes.y.labels[i]));
  }
  painter.setFont(ReportFont(TextRole::Normal, s));
  // Offsets on a device where every run went over one.
  const bool devices = std::all_of(runs.begin(), runs.end(),
                                   [](const RunSummary& run) { return run.overDevice; });
  // One run over a check file among device runs is enough to make the title name the check file.
  // The two-argument arg fills both places in one pass, so a percent sign in the unit's name is
  // not taken for a place.
  const QString xTitle =
      axes.xIsOffset
          ? QStringLiteral("offset in %1, %2")
                .arg(devices ? QStringLiteral("the device") : QStringLiteral("the check file"),
                     QString::fromStdString(axes.x.unit.name))
          : QStringLiteral("time since the start, s");
  painter.drawText(QRectF(plot.left(), plot.bottom() + 24 * s, plot.width(), 22 * s),
                   Qt::AlignHCenter | Qt::AlignTop, xTitle);
  painter.save();
  painter.translate(plot.left() - 66 * s, plot.center().y());
  // After the turn the local x axis points up and the local y axis points right. The box from -20
  // to 0 thus covers 86 to 66 units left of the plot, clear of the tick labels, which begin at 58.
  painter.rotate(-90);
  painter.drawText(QRectF(-plot.height() / 2, -20 * s, plot.height(), 20 * s),
                   Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("speed in each second, MB/s"));
  painter.restore();
}

void PaintRun(QPainter& painter, const ReportLayout& layout, const ChartAxes& axes,
              const RunSummary& run, std::size_t index) {
  if (run.seconds.empty()) return;
  const double s = layout.scale;
  const std::vector<QPointF> points = CurvePoints(layout.plot, axes, run);
  QPen curve(RunColour(index), 1.8 * s);
  curve.setJoinStyle(Qt::RoundJoin);
  // Qt's default square cap would carry the curve half a pen width past its first and last points;
  // on the average below it would also lengthen the dashes and narrow their gaps.
  curve.setCapStyle(Qt::FlatCap);
  painter.setPen(curve);
  painter.drawPolyline(points.data(), static_cast<int>(points.size()));

  QPen average(AverageColour(index), 1.4 * s, Qt::DashLine);
  average.setCapStyle(Qt::FlatCap);
  painter.setPen(average);
  const double y = ChartPoint(layout.plot, axes, 0, AverageBytesPerSecond(run)).y();
  painter.drawLine(QPointF(layout.plot.left(), y), QPointF(layout.plot.right(), y));
}

}  // namespace

void PaintSpeedChart(QPainter& painter, const ReportLayout& layout, const ChartAxes& axes,
                     const std::vector<RunSummary>& runs) {
  PaintGrid(painter, layout, axes);
  // The axes' ranges hold every level, so the curves need no clipping.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A run without samples draws nothing but still uses up its index, so the other runs keep their
  // colours.
  for (std::size_t i = 0; i < runs.size(); ++i) PaintRun(painter, layout, axes, runs[i], i);
  painter.restore();
  painter.setPen(QPen(frameColour, 1.0 * layout.scale));
  // drawRect fills with the current brush; one left set by the caller would cover the curves.
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(layout.plot);
  PaintAxisLabels(painter, layout, axes, runs);
  bool anySeries = false;
  for (const RunSummary& run : runs) anySeries = anySeries || !run.seconds.empty();
  // The axes are drawn even without curves. The text takes the label colour, the pen that
  // PaintAxisLabels left set.
  if (!anySeries) {
    painter.setFont(ReportFont(TextRole::Normal, layout.scale));
    painter.drawText(layout.plot, Qt::AlignCenter,
                     QStringLiteral("no per-second figures in the summary"));
  }
}

}  // namespace disktest::report
