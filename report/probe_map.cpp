/*
 * Paints a probe report as one picture: heading, device bar, grid of places and legend, stacked
 * from top to bottom. PaintProbeMap derives one scale from the picture's size, cuts the area into
 * rectangles and hands each to its painter. The painters share just the QPainter, so each sets the
 * font, pen and brush it needs before it draws. Bar, grid and legend all class a place through
 * ProbeMapKindOf and colour it through ProbeMapColour, which keeps the three in agreement.
 * DrawProbeMap wraps the painting in DrawPicture, which picks the file format and supplies the Qt
 * application that fonts need.
 */
#include "report/probe_map.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "report/axis_ticks.h"
#include "report/report_palette.h"
#include "report/report_text.h"

namespace disktest::report {
namespace {

// QColor takes a plain 0xRRGGBB number as opaque, so these need no alpha part.
const QColor labelColour(0x222222);
const QColor frameColour(0x333333);
const QColor goodVerdictColour(0x006644);
const QColor badVerdictColour(0xb00020);
const QColor beyondPartColour(0xf4cfc2);

// The map is designed for 1200 x 750; its parts in those pixels.
constexpr double Margin = 24;
// TitleHeight and LineHeight are used both by PaintHeading and by PaintProbeMap, which reserves a
// title and three lines above the bar: the verdict, the facts and the bar's own heading. A further
// heading line needs that sum raised too.
constexpr double TitleHeight = 28;
constexpr double LineHeight = 20;
constexpr double BarHeight = 34;
constexpr double TickLabelHeight = 18;
constexpr double LegendHeight = 26;
// Taken off the right and bottom of each cell, so the cells still step by their full width and
// height.
constexpr double CellGap = 2;
// A cell holds two lines of small text: about this much wider than high.
constexpr double CellAspect = 2.4;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A time of zero gives speed 0, which SpeedNumber shows as "-", and avoids a division by zero.
double Speed(std::int64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
}

// A speed in MB/s with three significant digits, without the unit; "-" where none was measured.
QString SpeedNumber(double bytesPerSecond) {
  if (bytesPerSecond <= 0) return QStringLiteral("-");
  const double megabytes = bytesPerSecond / 1e6;
  char text[32];
  // The decimals shrink as the number grows: 5.123 gives "5.12", 45.67 gives "45.7" and 123.4
  // gives "123".
  std::snprintf(text, sizeof text, megabytes >= 100 ? "%.0f" : megabytes >= 10 ? "%.1f" : "%.2f",
                megabytes);
  return QString::fromLatin1(text);
}

// White on dark fills, near-black on light ones.
QColor TextOn(const QColor& fill) {
  // The weights follow the eye's sensitivity and add up to 1, so the result lies between 0 and 1.
  // The green of Good comes to about 0.42 and gets white text; the orange of Wrong comes to about
  // 0.64 and gets dark text.
  const double luminance = 0.299 * fill.redF() + 0.587 * fill.greenF() + 0.114 * fill.blueF();
  return luminance < 0.55 ? QColor(Qt::white) : labelColour;
}

// The pointers lead into report.places, so the result is valid only while the report lives and
// that vector is unchanged.
std::vector<const ProbePlace*> ByOffset(const ProbeReport& report) {
  std::vector<const ProbePlace*> places;
  for (const ProbePlace& place : report.places) places.push_back(&place);
  // Stable, so places with the same offset keep the report's order and the picture is the same on
  // each drawing.
  std::stable_sort(places.begin(), places.end(), [](const ProbePlace* a, const ProbePlace* b) {
    return a->offset < b->offset;
  });
  return places;
}

void PaintHeading(QPainter& painter, const QRectF& area, double scale, const ProbeReport& report,
                  const ProbeMapText& text) {
  painter.setPen(labelColour);
  painter.setFont(ReportFont(TextRole::Title, scale));
  QRectF line(area.left(), area.top(), area.width(), TitleHeight * scale);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("disktest-cli probe %1").arg(Text(text.target)));
  // Moves by the title's height first and then shrinks to a normal line; setHeight keeps the top
  // edge, so the verdict starts right under the title.
  line.translate(0, TitleHeight * scale);
  line.setHeight(LineHeight * scale);
  // Real is the one kind shown in the good colour; any other verdict is painted red.
  painter.setPen(report.kind == ProbeKind::Real ? goodVerdictColour : badVerdictColour);
  QFont verdict = ReportFont(TextRole::Normal, scale);
  verdict.setBold(true);
  painter.setFont(verdict);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, Text(text.verdict));
  line.translate(0, LineHeight * scale);
  std::size_t bad = 0;
  // Adds 1 for each finding other than Good. This counts findings, not map kinds: a place beyond
  // the usable size of a fake that read Good is not counted here, though the map draws it as
  // Beyond.
  for (const ProbePlace& place : report.places) bad += place.found.finding != ProbeFinding::Good;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", report.seconds);
  // Each arg call fills the lowest numbers still open, so the order of the calls must follow the
  // numbering: the first fills %1 and %2, the next two %3 and %4, the last %5 and %6.
  const QString facts =
      QStringLiteral("announced %1, usable %2; %3 places tested, %4 not good; %5 written in %6 s")
          .arg(Text(ShortBytes(static_cast<double>(report.announcedBytes))),
               Text(ShortBytes(static_cast<double>(report.usableBytes))))
          .arg(report.places.size())
          .arg(bad)
          .arg(Text(ShortBytes(static_cast<double>(report.bytesWritten))),
               QString::fromLatin1(seconds));
  painter.setPen(labelColour);
  painter.setFont(ReportFont(TextRole::Small, scale));
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, facts);
}

// The device from offset 0 to its announced size: the part it really holds and the part beyond,
// each place a line across it, the offsets below.
void PaintDeviceBar(QPainter& painter, const QRectF& bar, double scale, const ProbeReport& report) {
  // At least 1, so that an announced size of 0 does not divide by zero in xOf.
  const double announced = std::max<double>(1, static_cast<double>(report.announcedBytes));
  const auto xOf = [&](double offset) { return bar.left() + bar.width() * offset / announced; };
  painter.setFont(ReportFont(TextRole::Small, scale));
  painter.setPen(labelColour);
  // Uses the line directly above the bar, the last of the three that PaintProbeMap leaves free.
  painter.drawText(QRectF(bar.left(), bar.top() - LineHeight * scale, bar.width(), LineHeight * scale),
                   Qt::AlignLeft | Qt::AlignBottom,
                   QStringLiteral("Where each place lies on the device"));
  // With the usable size equal to the announced size, the edge falls on the bar's right end and
  // the part beyond has no width.
  const double edge = xOf(static_cast<double>(report.usableBytes));
  painter.setPen(Qt::NoPen);
  painter.setBrush(SoundColour());
  painter.drawRect(QRectF(bar.left(), bar.top(), edge - bar.left(), bar.height()));
  painter.setBrush(beyondPartColour);
  painter.drawRect(QRectF(edge, bar.top(), bar.right() - edge, bar.height()));
  // One pixel at least, so that places stay visible in a small picture.
  const double tickWidth = std::max(1.0, 1.5 * scale);
  // Drawn in the report's order: where two places fall on the same pixel, the later one covers the
  // earlier.
  for (const ProbePlace& place : report.places) {
    const double x = xOf(static_cast<double>(place.offset));
    painter.setPen(QPen(ProbeMapColour(ProbeMapKindOf(report, place)), tickWidth));
    painter.drawLine(QPointF(x, bar.top()), QPointF(x, bar.bottom()));
  }
  // The frame comes after the fills and the place lines, which would otherwise cover it, and
  // without a brush, which would paint over them.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(frameColour, 1.0 * scale));
  painter.drawRect(bar);
  if (report.usableBytes < report.announcedBytes) {
    painter.setPen(QPen(frameColour, 2.0 * scale));
    painter.drawLine(QPointF(edge, bar.top() - 4 * scale), QPointF(edge, bar.bottom() + 4 * scale));
    // Written on the part beyond, where the heading above leaves room for it.
    painter.setPen(labelColour);
    const QString label = QStringLiteral("real size %1")
                              .arg(Text(ShortBytes(static_cast<double>(report.usableBytes))));
    // The text's width plus 6 scaled pixels on either side, measured in the small font set at the
    // top of this function.
    const double room = QFontMetricsF(painter.font()).horizontalAdvance(label) + 12 * scale;
    // The label starts just right of the edge if it fits there, else it is pushed against the
    // bar's right end and crosses the edge. With the bar ending at 1176 and a room of 100, an edge
    // at 900 puts it at 906, but an edge at 1150 puts it at 1076.
    const double left = bar.right() - edge >= room ? edge + 6 * scale : bar.right() - room;
    painter.drawText(QRectF(left, bar.top(), room, bar.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
  }
  const AxisTicks ticks = ByteTicks(announced, 10);
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double x = bar.left() + bar.width() * ticks.values[i] / ticks.top;
    // Ticks past the bar are dropped; the half pixel keeps one that rounding puts just beyond the
    // right end.
    if (x > bar.right() + 0.5) break;
    painter.setPen(QPen(frameColour, 1.0 * scale));
    painter.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + 4 * scale));
    QString label = Text(ticks.labels[i]);
    // The unit is written once, at the first tick, to keep the other labels short.
    if (i == 0) label += QLatin1Char(' ') + Text(ticks.unit.name);
    painter.setPen(labelColour);
    painter.drawText(QRectF(x - 50 * scale, bar.bottom() + 5 * scale, 100 * scale,
                            TickLabelHeight * scale),
                     Qt::AlignHCenter | Qt::AlignTop, label);
  }
}

// The columns that give the largest cells of about CellAspect in area for count cells.
int GridColumns(const QRectF& area, std::size_t count) {
  // Starts at 1 so that the result can always be divided by, even if no column count gives a
  // positive size.
  int best = 1;
  double bestSize = 0;
  // Tries each column count up to one row of all cells and keeps the best. For 48 cells in 1152 x
  // 510, six columns allow a cell height of 63.75, seven 68.6 and eight 60, so seven win.
  for (int columns = 1; columns <= static_cast<int>(count); ++columns) {
    // Division rounded up, so a last row that is partly filled still counts: 10 cells in 4 columns
    // need 3 rows.
    const auto rows = static_cast<int>((count + static_cast<std::size_t>(columns) - 1) /
                                       static_cast<std::size_t>(columns));
    // The cell height that both limits allow: the column's width turned into a height by
    // CellAspect, and the row's share of the area's height.
    const double size = std::min(area.width() / columns / CellAspect, area.height() / rows);
    // Strictly greater, so of two equal results the one with fewer columns stays.
    if (size > bestSize) {
      bestSize = size;
      best = columns;
    }
  }
  return best;
}

// An offset with digits significant digits in the binary unit that suits it: "1.5 GiB".
QString OffsetText(std::int64_t offset, int digits) {
  // Zero needs its own case because its logarithm is not finite.
  if (offset == 0) return QStringLiteral("0");
  const AxisUnit unit = ByteUnitFor(static_cast<double>(offset));
  const double value = static_cast<double>(offset) / unit.size;
  // The digits before the point: 1.5 has one, 512 has three. Values below 1 count their leading
  // zero as one, since the logarithm would give zero or less.
  const int whole = value < 1 ? 1 : static_cast<int>(std::floor(std::log10(value))) + 1;
  char text[48];
  // The decimals are what remains of digits after the whole part, and none if that is used up:
  // 1023 with three digits prints as "1023".
  std::snprintf(text, sizeof text, "%.*f", std::max(0, digits - whole), value);
  QString number = QString::fromLatin1(text);
  // Zeros are cut only after a decimal point, else "100" would become "1". "1.50" becomes "1.5",
  // and "2.00" first "2." and then "2".
  if (number.contains(QLatin1Char('.'))) {
    while (number.endsWith(QLatin1Char('0'))) number.chop(1);
    if (number.endsWith(QLatin1Char('.'))) number.chop(1);
  }
  return number + QLatin1Char(' ') + Text(unit.name);
}

// Each place's offset with the fewest digits (three at least) that tell it from its neighbours.
std::vector<QString> OffsetLabels(const std::vector<const ProbePlace*>& places) {
  // A double holds 15 significant decimal digits reliably; more would show noise. The limit also
  // guarantees that the loop below ends.
  constexpr int MostDigits = 15;
  std::vector<QString> labels;
  for (std::size_t i = 0; i < places.size(); ++i) {
    int digits = 3;
    // Reads digits by reference, so each pass compares at the current precision. Equal offsets do
    // not count as the same, since no number of digits could part them.
    const auto sameAs = [&](std::size_t j) {
      return places[j]->offset != places[i]->offset &&
             OffsetText(places[j]->offset, digits) == OffsetText(places[i]->offset, digits);
    };
    // Looking at the two neighbours is enough because the places come sorted by offset. For 1.001
    // and 1.002 GiB, three digits give "1 GiB" twice; a fourth tells them apart.
    while (digits < MostDigits && ((i > 0 && sameAs(i - 1)) ||
                                   (i + 1 < places.size() && sameAs(i + 1)))) {
      ++digits;
    }
    labels.push_back(OffsetText(places[i]->offset, digits));
  }
  return labels;
}

// What a place that is not good read, in a few words.
QString FoundText(const ProbePlace& place) {
  // There is no default, so a compiler that warns about unhandled enum values points here when a
  // finding is added.
  switch (place.found.finding) {
    case ProbeFinding::Good:
      return {};
    case ProbeFinding::Unreadable:
      return QStringLiteral("read failed");
    case ProbeFinding::WriteFailed:
      return QStringLiteral("write failed");
    case ProbeFinding::Zeros:
      return QStringLiteral("reads zeros");
    case ProbeFinding::Ones:
      return QStringLiteral("reads 0xFF bytes");
    case ProbeFinding::Stale:
      return QStringLiteral("kept its old data");
    case ProbeFinding::Moved:
      return QStringLiteral("has %1's block")
          .arg(Text(ShortBytes(static_cast<double>(place.found.writtenFor))));
    case ProbeFinding::Changed:
      return QStringLiteral("other data");
  }
  return {};
}

// Every place in the order of its offset: its offset, and its read and write speed in MB/s; what
// it read instead where it was not good and the cell has room.
void PaintGrid(QPainter& painter, const QRectF& area, double scale, const ProbeReport& report) {
  const std::vector<const ProbePlace*> places = ByOffset(report);
  // Without places the grid would have zero rows, and the height below would be divided by zero.
  if (places.empty()) return;
  const int columns = GridColumns(area, places.size());
  const auto rows = static_cast<int>((places.size() + static_cast<std::size_t>(columns) - 1) /
                                     static_cast<std::size_t>(columns));
  const double width = area.width() / columns;
  // The rows share the area's height, but a cell grows no higher than 1.3 times what CellAspect
  // gives for its width: a cell 240 wide stays at or below 130.
  const double height = std::min(area.height() / rows, width / CellAspect * 1.3);
  const QFont font = ReportFont(TextRole::Small, scale);
  const double lineHeight = QFontMetricsF(font).height();
  painter.setFont(font);
  const std::vector<QString> labels = OffsetLabels(places);
  for (std::size_t index = 0; index < places.size(); ++index) {
    const ProbePlace& place = *places[index];
    // Fills row by row: with seven columns, index 9 lands in column 2 of row 1, both counted from
    // 0.
    const auto column = static_cast<int>(index % static_cast<std::size_t>(columns));
    const auto row = static_cast<int>(index / static_cast<std::size_t>(columns));
    const QRectF cell(area.left() + column * width, area.top() + row * height,
                      width - CellGap * scale, height - CellGap * scale);
    const QColor fill = ProbeMapColour(ProbeMapKindOf(report, place));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRect(cell);
    // A cell too low for two lines keeps its colour and gets no text, so that labels do not run
    // into the cells around it.
    if (cell.height() < 2 * lineHeight) continue;
    painter.setPen(TextOn(fill));
    // A place that was not written passes 0 and so shows "-" for its write speed.
    const QString speeds =
        QStringLiteral("r %1  w %2")
            .arg(SpeedNumber(Speed(place.length, place.readSeconds)),
                 SpeedNumber(place.written ? Speed(place.length, place.writeSeconds) : 0));
    QString lines = labels[index] + QLatin1Char('\n') + speeds;
    // The third line needs its own room. It is shortened to the cell's width less 3 scaled pixels
    // on each side, the same margins that the drawText below leaves.
    if (cell.height() >= 3 * lineHeight && place.found.finding != ProbeFinding::Good) {
      lines += QLatin1Char('\n') + QFontMetricsF(font).elidedText(FoundText(place), Qt::ElideRight,
                                                                  cell.width() - 6 * scale);
    }
    painter.drawText(cell.adjusted(3 * scale, 0, -3 * scale, 0), Qt::AlignHCenter | Qt::AlignVCenter,
                     lines);
  }
  painter.setBrush(Qt::NoBrush);
}

void PaintLegend(QPainter& painter, const QRectF& area, double scale, const ProbeReport& report) {
  painter.setFont(ReportFont(TextRole::Small, scale));
  const QFontMetricsF metrics(painter.font());
  double x = area.left();
  const double swatch = 14 * scale;
  // Kinds without a place are listed too, with (0). Each place has exactly one kind, so the counts
  // add up to the number of places.
  for (const ProbeMapKind kind : ProbeMapKinds) {
    const auto count = std::count_if(report.places.begin(), report.places.end(),
                                     [&](const ProbePlace& place) {
                                       return ProbeMapKindOf(report, place) == kind;
                                     });
    painter.setPen(Qt::NoPen);
    painter.setBrush(ProbeMapColour(kind));
    painter.drawRect(QRectF(x, area.center().y() - swatch / 2, swatch, swatch));
    const QString label =
        QStringLiteral("%1 (%2)").arg(Text(std::string(ProbeMapKindName(kind)))).arg(count);
    painter.setPen(labelColour);
    // x moves past the swatch before the label and past the label afterwards, so each entry starts
    // where the measured text of the last one ended.
    x += swatch + 5 * scale;
    painter.drawText(QRectF(x, area.top(), area.width(), area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
    x += metrics.horizontalAdvance(label) + 20 * scale;
  }
  painter.setBrush(Qt::NoBrush);
  painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("each place: its offset; r read, w write speed in MB/s"));
}

}  // namespace

ProbeMapKind ProbeMapKindOf(const ProbeReport& report, const ProbePlace& place) {
  const bool fake = report.kind == ProbeKind::Wraps || report.kind == ProbeKind::Drops;
  // Tested before the finding, so even a place that read Good is Beyond here. The comparison
  // includes equality because offsets count from 0: with 1000 usable bytes the last good offset is
  // 999.
  if (fake && place.offset >= report.usableBytes) return ProbeMapKind::Beyond;
  switch (place.found.finding) {
    case ProbeFinding::Good:
      return ProbeMapKind::Good;
    case ProbeFinding::Unreadable:
    case ProbeFinding::WriteFailed:
      return ProbeMapKind::Unreadable;
    // Zeros, Ones, Stale, Moved and Changed end here, and so would a finding added later.
    default:
      return ProbeMapKind::Wrong;
  }
}

// The views point to string literals and so stay valid for the whole run. The empty result is for
// a value outside the enum.
std::string_view ProbeMapKindName(ProbeMapKind kind) {
  switch (kind) {
    case ProbeMapKind::Good:
      return "good";
    case ProbeMapKind::Wrong:
      return "wrong data";
    case ProbeMapKind::Unreadable:
      return "unreadable";
    case ProbeMapKind::Beyond:
      return "beyond the real size";
  }
  return {};
}

// These colours fill the grid's cells and the legend's swatches and also draw the place lines on
// the device bar. TextOn picks the text colour from them, so a changed fill needs no change there.
QColor ProbeMapColour(ProbeMapKind kind) {
  switch (kind) {
    case ProbeMapKind::Good:
      return QColor(0x009e73);
    case ProbeMapKind::Wrong:
      return QColor(0xe69f00);
    case ProbeMapKind::Unreadable:
      return QColor(0x111111);
    case ProbeMapKind::Beyond:
      return QColor(0xd55e00);
  }
  return {};
}

void PaintProbeMap(QPainter& painter, QSizeF size, const ProbeReport& report,
                   const ProbeMapText& text) {
  // The smaller ratio, so that everything fits both ways: 2400 x 750 gives scale 1, and the extra
  // width goes to the bar and the grid.
  const double scale = std::min(size.width() / DefaultPictureSize.width(),
                                size.height() / DefaultPictureSize.height());
  // Must come first and cover the whole picture, since a PNG's image starts with undefined pixels.
  painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
  const QRectF inner(Margin * scale, Margin * scale, size.width() - 2 * Margin * scale,
                     size.height() - 2 * Margin * scale);
  PaintHeading(painter, inner, scale, report, text);
  // At scale 1 the bar starts at 24 + 28 + 60 = 112 and ends at 146, and the grid starts at 184.
  const double barTop = inner.top() + (TitleHeight + 3 * LineHeight) * scale;
  const QRectF bar(inner.left(), barTop, inner.width(), BarHeight * scale);
  PaintDeviceBar(painter, bar, scale, report);
  const double gridTop = bar.bottom() + (TickLabelHeight + LineHeight) * scale;
  // The legend hangs from the bottom edge and the grid takes what is left between: at scale 1 the
  // legend starts at 700, which leaves the grid 700 - 184 - 6 = 510 pixels.
  const QRectF legend(inner.left(), inner.bottom() - LegendHeight * scale, inner.width(),
                      LegendHeight * scale);
  painter.setFont(ReportFont(TextRole::Small, scale));
  painter.setPen(labelColour);
  painter.drawText(QRectF(inner.left(), gridTop - LineHeight * scale, inner.width(),
                          LineHeight * scale),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Every place tested, in the order of its offset"));
  PaintGrid(painter,
            QRectF(inner.left(), gridTop, inner.width(), legend.top() - gridTop - 6 * scale),
            scale, report);
  PaintLegend(painter, legend, scale, report);
}

DrawnPicture DrawProbeMap(const ProbeReport& report, const ProbeMapText& text,
                          const std::filesystem::path& name, QSize size) {
  // The lambda holds references to report and text, which is sound because DrawPicture runs it
  // before it returns.
  return DrawPicture(name, size,
                     {"disktest-cli probe " + text.target,
                      "The places the probe tested over the device and what each held"},
                     [&](QPainter& painter, QSizeF area) {
                       PaintProbeMap(painter, area, report, text);
                     });
}

}  // namespace disktest::report
