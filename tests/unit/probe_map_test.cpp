/*
 * Draws the map of a probe for simulated media and checks the picture itself. Each case describes
 * a medium, which is probed from scratch for each test; the report then goes to DrawProbeMap, and
 * the SVG's texts or the PNG's pixels are compared with the places in that report. Both tests use
 * ProbeMapKindOf to sort the places, so the picture is checked against the same kinds that the
 * case lists.
 */
#include "report/probe_map.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <variant>

#include "probe_medium.h"

namespace disktest::report {
namespace {

using testing::ProbeMedium;
using testing::ProbeMediumShape;
using Loss = ProbeMediumShape::Loss;

constexpr std::int64_t MiB = 1024 * 1024;

struct MapCase {
  const char* name;
  ProbeMediumShape shape;
  ProbeKind kind;
  std::vector<ProbeMapKind> shown;  // the kinds of place the map must show; no others
};

class ProbeMapOf : public ::testing::TestWithParam<MapCase> {
 protected:
  // Returns a report, so a fatal assertion can't be used here. A probe that gave something else is
  // recorded as a failure and yields an empty report.
  ProbeReport Probed() {
    ProbeMedium medium(GetParam().shape);
    // The fixed run number gives every probe of a case the same blocks.
    auto probed = ProbeDevice(medium, ProbeSettings{0x5EED'0000'0000'0002}, nullptr);
    EXPECT_TRUE(std::holds_alternative<ProbeReport>(probed));
    return std::holds_alternative<ProbeReport>(probed) ? std::get<ProbeReport>(probed)
                                                       : ProbeReport{};
  }
};

// A kind without places has no entry at all, so callers ask with contains first.
std::map<ProbeMapKind, long> KindCounts(const ProbeReport& report) {
  std::map<ProbeMapKind, long> counts;
  for (const ProbePlace& place : report.places) ++counts[ProbeMapKindOf(report, place)];
  return counts;
}

// The SVG is well-formed XML whose legend counts each kind's places, and its texts hold the
// verdict line.
TEST_P(ProbeMapOf, TheSvgCountsEachKindInItsLegend) {
  const ProbeReport report = Probed();
  ASSERT_EQ(report.kind, GetParam().kind);
  // The name's ending picks the format, and the other test's "map.PNG" shows that its case does
  // not matter.
  const DrawnPicture picture = DrawProbeMap(report, {"/dev/loop9", "The verdict line."}, "map.svg");
  ASSERT_FALSE(picture.bytes.isEmpty()) << picture.problem;
  QXmlStreamReader xml(picture.bytes);
  QStringList texts;
  // The loop also ends at malformed XML, which is why the error is looked at only afterwards.
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
      texts << xml.readElementText();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("The verdict line.")));
  EXPECT_TRUE(texts.contains(QStringLiteral("disktest-cli probe /dev/loop9")));
  const auto counts = KindCounts(report);
  // Goes through every kind, so one that shows up without being listed fails as surely as a listed
  // one that is absent.
  for (const ProbeMapKind kind : ProbeMapKinds) {
    const bool shown = std::find(GetParam().shown.begin(), GetParam().shown.end(), kind) !=
                       GetParam().shown.end();
    const long count = counts.contains(kind) ? counts.at(kind) : 0;
    EXPECT_EQ(count > 0, shown) << ProbeMapKindName(kind);
    // Kinds without places are in the legend too, with (0). The name's size is passed along
    // because its characters need not end in a zero.
    const QString legend = QStringLiteral("%1 (%2)")
                               .arg(QString::fromUtf8(ProbeMapKindName(kind).data(),
                                                      static_cast<int>(ProbeMapKindName(kind).size())))
                               .arg(count);
    EXPECT_TRUE(texts.contains(legend)) << legend.toStdString();
  }
}

// The PNG has the size asked for, and each kind's colour fills the cells of its places: a kind
// without places shows only in its legend swatch.
TEST_P(ProbeMapOf, ThePngColoursThePlacesOfEachKind) {
  const ProbeReport report = Probed();
  const QSize size(900, 600);
  const DrawnPicture picture = DrawProbeMap(report, {"/dev/loop9", "The verdict line."}, "map.PNG", size);
  ASSERT_FALSE(picture.bytes.isEmpty()) << picture.problem;
  ASSERT_TRUE(picture.bytes.startsWith("\x89PNG\r\n\x1a\n"));
  QImage image;
  ASSERT_TRUE(image.loadFromData(picture.bytes, "PNG"));
  EXPECT_EQ(image.size(), size);
  // Keyed by colour without the alpha byte, which the mask removes on both sides of the
  // comparison.
  std::map<QRgb, long> pixels;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++pixels[image.pixel(x, y) & 0xFFFFFF];
  }
  const auto counts = KindCounts(report);
  for (const ProbeMapKind kind : ProbeMapKinds) {
    const long found = pixels[ProbeMapColour(kind).rgb() & 0xFFFFFF];
    // A swatch is 14 x 14 at full size; a cell of the grid far more.
    if (counts.contains(kind)) {
      // A swatch is 14 x 14 = 196 pixels, so 400 leaves room above it, and more than 1000 can't
      // come from the legend alone.
      EXPECT_GT(found, 1000) << ProbeMapKindName(kind);
    } else {
      EXPECT_LT(found, 400) << ProbeMapKindName(kind);
    }
  }
}

// The sizes are those claimed and those really there. The 16 MiB medium wraps, so 48 MiB lands on
// 0 again; the 20 MiB one ends three blocks past a whole MiB. The damaged one has its full size
// but a single unreadable block at 8 MiB.
INSTANTIATE_TEST_SUITE_P(
    Media, ProbeMapOf,
    ::testing::Values(
        MapCase{"real", {64 * MiB, 64 * MiB}, ProbeKind::Real, {ProbeMapKind::Good}},
        // Block 0 holds the block written for 48 MiB: wrong data below the real size.
        MapCase{"wraps",
                {64 * MiB, 16 * MiB, Loss::Wrap},
                ProbeKind::Wraps,
                {ProbeMapKind::Good, ProbeMapKind::Wrong, ProbeMapKind::Beyond}},
        MapCase{"drops",
                {64 * MiB, 20 * MiB + 3 * 4096, Loss::Zeros},
                ProbeKind::Drops,
                {ProbeMapKind::Good, ProbeMapKind::Beyond}},
        MapCase{"damaged",
                {64 * MiB, 64 * MiB, Loss::Wrap, {{8 * MiB, 8 * MiB + 4096}}},
                ProbeKind::Damaged,
                {ProbeMapKind::Good, ProbeMapKind::Unreadable}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest::report
