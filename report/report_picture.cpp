/*
 * Paints the whole picture of a set of runs by handing one layout and one pair of axes to the
 * painters of each section. PaintReport clears the background, derives the layout and axes from
 * the runs, then paints title, legend, speed chart and maps in that order. Title, legend and chart
 * get the same list of runs, so a run's index picks both its legend row and its colour. Maps are
 * fewer than runs: a run without damage gets none.
 */
#include "report/report_picture.h"

#include <algorithm>

#include "report/damage_map.h"
#include "report/report_palette.h"
#include "report/report_text.h"
#include "report/run_figures.h"
#include "report/run_table.h"
#include "report/speed_chart.h"

namespace disktest::report {
namespace {

const QColor labelColour(0x222222);
const QColor quietColour(0x555555);

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Must count by the same test that PaintReport's map loop skips by, since that loop indexes
// layout.maps once for each run counted here.
int MapCount(const std::vector<RunSummary>& runs) {
  return static_cast<int>(std::count_if(runs.begin(), runs.end(),
                                        [](const RunSummary& run) { return run.damage.has_value(); }));
}

bool SameSettings(const std::vector<RunSummary>& runs) {
  return std::all_of(runs.begin(), runs.end(),
                     [&](const RunSummary& run) { return run.settings == runs.front().settings; });
}

// Needs at least one run, because it reads runs.front(); PaintReport returns before this for an
// empty list.
void PaintTitle(QPainter& painter, const ReportLayout& layout, const std::vector<RunSummary>& runs) {
  QString commands;
  for (const RunSummary& run : runs) {
    commands += (commands.isEmpty() ? QString() : QStringLiteral(" + ")) + Text(run.command);
  }
  painter.setPen(labelColour);
  painter.setFont(ReportFont(TextRole::Title, layout.scale));
  painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("disktest-cli %1").arg(commands));
  QString settings;
  if (SameSettings(runs)) {
    settings = Text(runs.front().settings);
  } else {
    // Differing settings are each prefixed with their command, and a run without settings adds no
    // stray separator.
    for (const RunSummary& run : runs) {
      if (run.settings.empty()) continue;
      settings += (settings.isEmpty() ? QString() : QStringLiteral("; ")) +
                  QStringLiteral("%1: %2").arg(Text(run.command), Text(run.settings));
    }
  }
  painter.setPen(quietColour);
  painter.setFont(ReportFont(TextRole::Normal, layout.scale));
  painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignBottom, settings);
}

QString LegendText(const RunSummary& run) {
  // A probe measures no speed; its verdict is what a fleet's picture must show.
  if (run.probe) return QStringLiteral("%1: %2").arg(Text(RunName(run)), Text(RunVerdict(run)));
  // Tested before the figures are computed, since an empty series would leave nothing after the
  // average.
  if (run.seconds.empty()) {
    return QStringLiteral("%1: no per-second figures").arg(Text(RunName(run)));
  }
  const RunFigures figures = ComputeRunFigures(run.seconds, run.secondOffsets);
  return QStringLiteral("%1: average %2, %3")
      .arg(Text(RunName(run)), Text(ShortSpeed(AverageBytesPerSecond(run))),
           Text(FiguresText(figures)));
}

void PaintLegend(QPainter& painter, const ReportLayout& layout, const std::vector<RunSummary>& runs) {
  const double s = layout.scale;
  painter.setFont(ReportFont(TextRole::Normal, s));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // At scale 1 the rows are 20 apart and 18 high, so the third run starts 40 below the top. Its
    // swatch spans 7 to 11 within the row, centred on 9 like the text.
    const double y = layout.legend.top() + 20 * s * static_cast<double>(i);
    // A filled swatch, not a stroke, so the run's colour strokes only its curve.
    painter.setPen(Qt::NoPen);
    painter.setBrush(RunColour(i));
    painter.drawRect(QRectF(layout.legend.left(), y + 7 * s, 22 * s, 4 * s));
    painter.setBrush(Qt::NoBrush);
    // The swatch was filled with no pen, and text drawn without a pen would not show.
    painter.setPen(labelColour);
    painter.drawText(QRectF(layout.legend.left() + 30 * s, y, layout.legend.width() - 30 * s, 18 * s),
                     Qt::AlignLeft | Qt::AlignVCenter, LegendText(runs[i]));
  }
}

}  // namespace

ReportLayout LayoutFor(QSizeF size, const std::vector<RunSummary>& runs) {
  return LayoutReport(size, static_cast<int>(runs.size()), MapCount(runs));
}

void PaintReport(QPainter& painter, QSizeF size, const std::vector<RunSummary>& runs) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(QPointF(0, 0), size));
  painter.setBrush(Qt::NoBrush);
  if (runs.empty()) return;
  const ReportLayout layout = LayoutFor(size, runs);
  const ChartAxes axes = AxesFor(runs);
  PaintTitle(painter, layout, runs);
  PaintLegend(painter, layout, runs);
  PaintSpeedChart(painter, layout, axes, runs);
  // Over offsets, the maps share the chart's range, so a slow stretch sits above its damage.
  double sharedHighest = 0;
  // The axis top counts units, so it is multiplied back to bytes: a top of 8 with a unit of
  // 1048576 gives 8388608.
  if (axes.xIsOffset) sharedHighest = axes.x.top * axes.x.unit.size;
  std::size_t map = 0;
  for (const RunSummary& run : runs) {
    if (!run.damage) continue;
    // Damage beyond the chart's range still fits, since the larger end wins. Over a time axis the
    // shared end stays 0 and each map takes its own range.
    const double highest = std::max(sharedHighest, MapHighestBytes(run));
    PaintDamageMap(painter, layout.maps[map++], layout.scale, highest, run);
  }
}

}  // namespace disktest::report
