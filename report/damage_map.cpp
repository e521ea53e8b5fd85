/*
 * Paints one run's damage as a horizontal bar, with a heading above it and ticks and a legend
 * below. PaintDamageMap and PaintTicks each call ByteTicks with the same arguments, so fills and
 * ticks share one linear scale from offset 0 to the rounded top. Fills go on in layers, each
 * covering the last: unchecked, sound, extents, frame, then the verdict. The painter's pen, brush
 * and font carry over between the helpers, so each sets what it needs before drawing.
 */
#include "report/damage_map.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "report/axis_ticks.h"
#include "report/report_palette.h"
#include "report/report_text.h"

namespace disktest::report {
namespace {

const QColor labelColour(0x222222);
const QColor frameColour(0x333333);
const QColor verdictColour(0xb00020);

QString Text(const std::string& text) { return QString::fromStdString(text); }

// For a medium that drops, "real_bytes" is the check file's offset: what the medium holds is
// only "medium_bytes", when the summary knows it.
QString VerdictText(const CapacityVerdict& verdict, std::optional<std::int64_t> mediumBytes) {
  const std::optional<std::int64_t> holds =
      verdict.kind == CapacityVerdict::Kind::Wraps ? std::optional(verdict.realBytes) : mediumBytes;
  // The several-argument arg() fills all the places in one pass, so a percent sign inside an
  // inserted text is not taken for a place.
  return QStringLiteral("medium %1: real capacity %2, data lost from offset %3")
      .arg(Text(std::string(CapacityKindName(verdict.kind))),
           holds ? Text(ShortBytes(static_cast<double>(*holds))) : QStringLiteral("not known"),
           Text(ShortBytes(static_cast<double>(verdict.lostFromOffset))));
}

// Reads run.damage without a test; PaintDamageMap has returned by then for a run that has none.
void PaintHeading(QPainter& painter, const QRectF& bar, double scale, const RunSummary& run) {
  const DamageReport& damage = *run.damage;
  QString heading =
      QStringLiteral("%1: %2 — verified OK %3, lost %4")
          .arg(Text(RunName(run)),
               run.overDevice ? QStringLiteral("the device") : QStringLiteral("the check file"),
               Text(ShortBytes(static_cast<double>(damage.OkBytes()))),
               Text(ShortBytes(static_cast<double>(damage.LostBytes()))));
  // One listed extent or one lost byte is enough to keep these words away. They speak of the
  // checked part only: a map with an unchecked rest can carry them too.
  if (damage.Extents().empty() && damage.LostBytes() == 0) heading += QStringLiteral(", no damage");
  painter.setPen(labelColour);
  painter.setFont(ReportFont(TextRole::Normal, scale));
  painter.drawText(QRectF(bar.left(), bar.top() - 22 * scale, bar.width(), 20 * scale),
                   Qt::AlignLeft | Qt::AlignBottom, heading);
}

void PaintTicks(QPainter& painter, const QRectF& bar, double scale, double highestBytes) {
  const AxisTicks ticks = ByteTicks(highestBytes, 10);
  painter.setFont(ReportFont(TextRole::Small, scale));
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    // Value and top are in the same unit, so it cancels out: with a top of 512, the value 128
    // falls a quarter of the way along the bar.
    const double x = bar.left() + bar.width() * ticks.values[i] / ticks.top;
    painter.setPen(QPen(frameColour, 1.0 * scale));
    painter.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + 4 * scale));
    QString label = Text(ticks.labels[i]);
    // The labels come without their unit; the last one names it for the whole axis.
    if (i + 1 == ticks.values.size()) label += QLatin1Char(' ') + Text(ticks.unit.name);
    painter.setPen(labelColour);
    painter.drawText(QRectF(x - 50 * scale, bar.bottom() + 5 * scale, 100 * scale, 16 * scale),
                     Qt::AlignHCenter | Qt::AlignTop, label);
  }
}

// The classes in the order of their names, as the legend lists them.
std::array<DamageClass, DamageClassCount> ClassesByName() {
  std::array<DamageClass, DamageClassCount> classes{};
  // The copy has no bound of its own: AllDamageClasses must not hold more than DamageClassCount
  // entries.
  std::copy(std::begin(AllDamageClasses), std::end(AllDamageClasses), classes.begin());
  std::sort(classes.begin(), classes.end(), [](DamageClass a, DamageClass b) {
    return DamageClassName(a) < DamageClassName(b);
  });
  return classes;
}

void PaintClassLegend(QPainter& painter, const QRectF& bar, double scale, const RunSummary& run) {
  // Indexed by the enum's value, not by the legend's order. An empty optional marks a class with
  // no listed extent, which gets no entry. Extents of 4096 and 8192 bytes in one class sum to
  // 12288; dropped extents are not in these sums.
  std::array<std::optional<std::int64_t>, DamageClassCount> bytesByClass{};
  for (const DamageExtent& extent : run.damage->Extents()) {
    std::optional<std::int64_t>& bytes = bytesByClass[static_cast<std::size_t>(extent.kind)];
    bytes = bytes.value_or(0) + extent.bytes;
  }
  painter.setFont(ReportFont(TextRole::Small, scale));
  // Taken after setFont, so that the widths belong to the font the entries are drawn in.
  const QFontMetricsF metrics(painter.font());
  double x = bar.left();
  const double y = bar.bottom() + 26 * scale;
  // Draws one swatch with its text and moves x on to the next entry's place: at scale 1, a text 30
  // wide moves it by 17 + 30 + 18 = 65.
  const auto entry = [&](const QColor& colour, const QString& text) {
    // Outlined, so a legend swatch never counts as an extent.
    painter.setPen(QPen(frameColour, 0.8 * scale));
    painter.setBrush(colour);
    painter.drawRect(QRectF(x, y + 2 * scale, 12 * scale, 12 * scale));
    painter.setPen(labelColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QPointF(x + 17 * scale, y + 12.5 * scale), text);
    x += 17 * scale + metrics.horizontalAdvance(text) + 18 * scale;
  };
  entry(SoundColour(), QStringLiteral("OK"));
  for (const DamageClass kind : ClassesByName()) {
    const std::optional<std::int64_t> bytes = bytesByClass[static_cast<std::size_t>(kind)];
    if (!bytes) continue;
    entry(DamageClassColour(kind),
          QStringLiteral("%1 %2").arg(Text(std::string(DamageClassName(kind))),
                                      Text(ShortBytes(static_cast<double>(*bytes)))));
  }
  if (run.damage->CheckedBytes() < MapHighestBytes(run)) {
    entry(UncheckedColour(), QStringLiteral("not checked"));
  }
  if (run.damage->ExtentsDropped() > 0) {
    painter.setPen(labelColour);
    painter.drawText(
        QPointF(x, y + 12.5 * scale),
        QStringLiteral("(%1 more extents not listed)").arg(run.damage->ExtentsDropped()));
  }
}

// The verdict goes on the widest extent, where it hides no other; on a bar whose extents are
// all too narrow for it, above the bar at its right end.
void PaintVerdict(QPainter& painter, const QRectF& bar, double scale,
                  const std::vector<QRectF>& extentRects, double lostFromX,
                  const CapacityVerdict& verdict, std::optional<std::int64_t> mediumBytes) {
  painter.setPen(QPen(verdictColour, 2.0 * scale));
  painter.drawLine(QPointF(lostFromX, bar.top() - 3 * scale), QPointF(lostFromX, bar.bottom() + 3 * scale));
  painter.setFont(ReportFont(TextRole::Normal, scale));
  const QString text = VerdictText(verdict, mediumBytes);
  const QFontMetricsF metrics(painter.font());
  const QSizeF size(metrics.horizontalAdvance(text) + 14 * scale, metrics.height() + 6 * scale);
  QRectF box(QPointF(0, 0), size);
  // With no extents this gives end(), so the test for end() has to come before widest is used.
  const auto widest = std::max_element(extentRects.begin(), extentRects.end(),
                                       [](const QRectF& a, const QRectF& b) { return a.width() < b.width(); });
  // Asks for 4 scaled units to spare on either side: at scale 1, a text 300 wide makes a box of
  // 314 and needs an extent of at least 322.
  if (widest != extentRects.end() && widest->width() >= size.width() + 8 * scale) {
    box.moveCenter(widest->center());
  } else {
    box.moveBottomRight(QPointF(bar.right(), bar.top() - 3 * scale));
  }
  painter.setPen(QPen(verdictColour, 1.0 * scale));
  // Slightly transparent, so the extent's colour still shows faintly through the box.
  painter.setBrush(QColor(255, 255, 255, 235));
  painter.drawRoundedRect(box, 4 * scale, 4 * scale);
  painter.setPen(verdictColour);
  painter.setBrush(Qt::NoBrush);
  painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// Takes the largest of all the ends, as an extent or the verdict may lie past the file size: a
// size of 1000 with 200 bytes damaged at 900 gives 1100. Never below 1, so an empty run still has
// a range.
double MapHighestBytes(const RunSummary& run) {
  double highest = run.totalSizeBytes ? static_cast<double>(*run.totalSizeBytes) : 0.0;
  if (!run.damage) return std::max(highest, 1.0);
  highest = std::max(highest, static_cast<double>(run.damage->CheckedBytes()));
  for (const DamageExtent& extent : run.damage->Extents()) {
    highest = std::max(highest, static_cast<double>(extent.offset + extent.bytes));
  }
  if (const auto capacity = run.damage->Capacity()) {
    highest = std::max(highest, static_cast<double>(capacity->lostFromOffset));
  }
  return std::max(highest, 1.0);
}

void PaintDamageMap(QPainter& painter, const QRectF& bar, double scale, double highestBytes,
                    const RunSummary& run) {
  if (!run.damage) return;
  const DamageReport& damage = *run.damage;
  const AxisTicks ticks = ByteTicks(highestBytes, 10);
  // The bar's right end in bytes: a top of 512 in a unit of 1048576 bytes is 536870912. Only the
  // file's rectangle and the verdict line are clamped to the bar, so highestBytes must be at least
  // MapHighestBytes(run) to keep the other offsets inside.
  const double right = ticks.top * ticks.unit.size;
  const auto xOf = [&](double offset) { return bar.left() + bar.width() * offset / right; };
  PaintHeading(painter, bar, scale, run);

  // The file ends where its map ends; the bar's range may reach on to a round number.
  const QRectF file(bar.left(), bar.top(), std::min(bar.width(), xOf(MapHighestBytes(run)) - bar.left()),
                    bar.height());
  // Holds for all the fills below, up to the frame.
  painter.setPen(Qt::NoPen);
  painter.setBrush(UncheckedColour());
  painter.drawRect(file);
  painter.setBrush(SoundColour());
  painter.drawRect(QRectF(bar.left(), bar.top(),
                          xOf(static_cast<double>(damage.CheckedBytes())) - bar.left(), bar.height()));
  std::vector<QRectF> extentRects;
  for (const DamageExtent& extent : damage.Extents()) {
    // Widening keeps this left edge and grows to the right: 4096 bytes on a 1 TiB bar 1000 wide
    // come to far less than a pixel, and get 2 scaled units.
    const double left = xOf(static_cast<double>(extent.offset));
    // Wide enough to see: one damaged block of a large medium is still a mark.
    const double width = std::max(2.0 * scale, xOf(static_cast<double>(extent.offset + extent.bytes)) - left);
    extentRects.emplace_back(left, bar.top(), width, bar.height());
    painter.setBrush(DamageClassColour(extent.kind));
    painter.drawRect(extentRects.back());
  }
  // Drawn after the fills, which would otherwise cover it.
  painter.setPen(QPen(frameColour, 1.0 * scale));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(file);
  PaintTicks(painter, bar, scale, highestBytes);
  PaintClassLegend(painter, bar, scale, run);
  if (const auto capacity = damage.Capacity()) {
    PaintVerdict(painter, bar, scale, extentRects,
                 std::min(bar.right(), xOf(static_cast<double>(capacity->lostFromOffset))),
                 *capacity, run.mediumBytes);
  }
}

}  // namespace disktest::report
