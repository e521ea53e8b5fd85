/*
 * Draws reports from stored run summaries and inspects the finished pictures. SVG files are read
 * back as a list of shapes and texts, so curves and marks can be counted by colour; PNG files are
 * decoded and single pixels are compared with the layout and axes computed from the same runs. A
 * run's position in the list decides its curve's colour, so the order of the fixtures matters in
 * each test.
 */
#include "report/report_file.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "file_contents.h"
#include "report/report_layout.h"
#include "report/report_palette.h"
#include "report/report_picture.h"
#include "scratch_dir.h"
#include "svg_shapes.h"

namespace disktest::report {
namespace {

using testing::CountFilled;
using testing::CountStroked;
using testing::ReadSvg;
using testing::FileBytes;
using testing::ScratchDir;
using testing::SvgContents;

constexpr double MiB = 1024.0 * 1024.0;

// A summary that cannot be read fails the test with the reader's message, but an empty one is
// returned so that the test can go on.
RunSummary Fixture(const std::string& name) {
  SummaryReading reading =
      ReadRunSummary(testing::FileContents(std::string(DISKTEST_FIXTURES_DIR "/report/") + name));
  EXPECT_TRUE(reading.summary) << name << ": " << reading.problem;
  return reading.summary.value_or(RunSummary{});
}

// The picture drawn and put in file as the programs do, less their care about links.
std::optional<std::string> WriteReport(const std::vector<RunSummary>& runs,
                                       const std::filesystem::path& file,
                                       QSize size = DefaultPictureSize) {
  // The ending of the file's name chooses the format. A picture without bytes means that drawing
  // failed; the function then returns the reason before any file is created.
  const DrawnPicture picture = DrawReport(runs, file, size);
  if (picture.bytes.isEmpty()) return picture.problem;
  // The stream is a temporary, so it is closed at the end of this statement and the file is
  // complete when the caller reads it.
  std::ofstream(file, std::ios::binary).write(picture.bytes.constData(), picture.bytes.size());
  return std::nullopt;
}

// Draws at a fixed 1000 by 640 and reads the file back from disk. Qt's own renderer must accept it
// before its shapes are listed.
SvgContents DrawSvg(const std::vector<RunSummary>& runs, const std::filesystem::path& file) {
  const auto problem = WriteReport(runs, file, QSize(1000, 640));
  // The message after the check is evaluated only on a failure, when problem holds a value.
  EXPECT_FALSE(problem) << *problem;
  const QByteArray bytes = FileBytes(file);
  EXPECT_TRUE(QSvgRenderer(bytes).isValid());
  return ReadSvg(bytes);
}

TEST(ReportSvg, AWriteAndItsVerifyGiveOneCurveEachAndOneMarkForTheExtent) {
  ScratchDir dir;
  const SvgContents svg = DrawSvg(
      {Fixture("write_512m.json"), Fixture("verify_512m_second_half_zeroed.json")},
      dir.Path() / "run.svg");
  ASSERT_TRUE(svg.wellFormed) << svg.error.toStdString();
  EXPECT_EQ(svg.viewBox, QStringLiteral("0 0 1000 640"));
  EXPECT_EQ(CountStroked(svg, "polyline", RunColour(0).name()), 1);
  EXPECT_EQ(CountStroked(svg, "polyline", RunColour(1).name()), 1);
  // Two runs use colours 0 and 1, so a third curve would be a stray one.
  EXPECT_EQ(CountStroked(svg, "polyline", RunColour(2).name()), 0);
  EXPECT_EQ(CountFilled(svg, "rect", DamageClassColour(DamageClass::Zeroed).name()), 1);
  int texts = 0;
  // Each comparison adds 1 or 0.
  for (const auto& shape : svg.shapes) texts += shape.element == QStringLiteral("text");
  EXPECT_GT(texts, 10) << "axis labels, legend, title and verdict are text";
}

struct VerdictCase {
  const char* fixture;
  // Must equal a whole line of the picture's text, not just a part of it.
  const char* verdict;
};

class ReportSvgVerdict : public ::testing::TestWithParam<VerdictCase> {};

// The picture says what the JSON's capacity verdict says, in words; a drop names no real capacity
// but the medium's size (before, it named the check file's offset as the capacity).
TEST_P(ReportSvgVerdict, ThePictureSaysTheCapacityVerdict) {
  ScratchDir dir;
  const SvgContents svg = DrawSvg({Fixture(GetParam().fixture)}, dir.Path() / "verify.svg");
  ASSERT_TRUE(svg.wellFormed) << svg.error.toStdString();
  EXPECT_TRUE(svg.text.split(QLatin1Char('\n')).contains(QString::fromUtf8(GetParam().verdict)))
      << svg.text.toStdString();
}

// In the second case data is lost from offset 0 although 128 MiB are real, because writes past the
// end landed on the start. In the first, nothing shows where the medium really ends, so only the
// start of the loss is given.
INSTANTIATE_TEST_SUITE_P(
    , ReportSvgVerdict,
    ::testing::Values(
        VerdictCase{"verify_512m_second_half_zeroed.json",
                    "medium drops: real capacity not known, data lost from offset 256 MiB"},
        VerdictCase{"verify_256m_four_extents_wraps.json",
                    "medium wraps: real capacity 128 MiB, data lost from offset 0"}));

TEST(ReportSvg, EachExtentIsOneMarkInItsClasssColour) {
  ScratchDir dir;
  const SvgContents svg =
      DrawSvg({Fixture("verify_256m_four_extents_wraps.json")}, dir.Path() / "verify.svg");
  ASSERT_TRUE(svg.wellFormed) << svg.error.toStdString();
  // The verify is the only run here, so it takes the first colour; next to its write it would have
  // the second.
  EXPECT_EQ(CountStroked(svg, "polyline", RunColour(0).name()), 1);
  for (const DamageClass kind : {DamageClass::Overwritten, DamageClass::Changed,
                                 DamageClass::Corrupted, DamageClass::Unreadable}) {
    EXPECT_EQ(CountFilled(svg, "rect", DamageClassColour(kind).name()), 1)
        << DamageClassName(kind);
  }
  // Classes that do not occur in the fixture must leave no mark at all.
  for (const DamageClass kind : {DamageClass::Zeroed, DamageClass::Erased, DamageClass::Missing}) {
    EXPECT_EQ(CountFilled(svg, "rect", DamageClassColour(kind).name()), 0)
        << DamageClassName(kind);
  }
}

TEST(ReportSvg, ARunWithoutPerSecondFiguresHasNoCurveButStillAPicture) {
  ScratchDir dir;
  const SvgContents svg =
      DrawSvg({Fixture("random_10s.json"), Fixture("write_without_seconds.json")},
              dir.Path() / "runs.svg");
  ASSERT_TRUE(svg.wellFormed) << svg.error.toStdString();
  EXPECT_EQ(CountStroked(svg, "polyline", RunColour(0).name()), 1);
  // The second run has no series to draw, but must not make the whole report fail.
  EXPECT_EQ(CountStroked(svg, "polyline", RunColour(1).name()), 0);
}

// Whether pixel is colour laid with some opacity on the white background, as the curve's
// smoothed edges are: the same share of colour in every channel, and not a faint one.
bool IsInk(const QColor& pixel, const QColor& colour) {
  std::vector<double> shares;
  for (const auto& [seen, ink] : {std::pair{pixel.red(), colour.red()},
                                  std::pair{pixel.green(), colour.green()},
                                  std::pair{pixel.blue(), colour.blue()}}) {
    // The share is how far the pixel has moved from white towards the colour: with a channel of
    // 55, a seen value of 155 gives 100 / 200 = 0.5. Channels of the colour within 40 of white are
    // left out, since dividing by so small a number would blow up rounding errors, or divide by
    // zero.
    if (255 - ink > 40) shares.push_back(static_cast<double>(255 - seen) / (255 - ink));
  }
  const auto [low, high] = std::minmax_element(shares.begin(), shares.end());
  // The test for emptiness must come first, as low and high point at nothing when no channel was
  // usable. The limit of 0.12 between the shares allows for rounding and rejects other hues.
  return !shares.empty() && *low >= 0.3 && *high - *low <= 0.12;
}

// The column of the chart at x holds the run's colour only around the level at which the
// fixture puts that stretch of the curve.
void ExpectCurveAt(const QImage& image, const ReportLayout& layout, const ChartAxes& axes,
                   double offset, double bytesPerSecond, const QColor& colour) {
  const QPointF expected = ChartPoint(layout.plot, axes, offset, bytesPerSecond);
  const int x = static_cast<int>(std::lround(expected.x()));
  std::vector<int> found;
  // Only the plot's own rows are scanned, so the same colour used elsewhere in the picture does
  // not count.
  for (int y = static_cast<int>(layout.plot.top()); y <= static_cast<int>(layout.plot.bottom()); ++y) {
    if (IsInk(image.pixelColor(x, y), colour)) found.push_back(y);
  }
  // Leaves only this helper when it fails; the calling test goes on to its next point. Every pixel
  // found must be near the expected height, so a stray second line in the column fails too.
  ASSERT_FALSE(found.empty()) << "no curve in column " << x;
  for (const int y : found) EXPECT_NEAR(y, expected.y(), 3.0) << "column " << x;
}

TEST(ReportPng, HasTheAskedSizeAndTheCurveWhereTheSeriesPutsIt) {
  ScratchDir dir;
  const std::vector<RunSummary> runs = {Fixture("write_512m.json"),
                                        Fixture("verify_512m_second_half_zeroed.json")};
  const QSize size(900, 600);
  ASSERT_FALSE(WriteReport(runs, dir.Path() / "run.png", size));
  QImage image;
  ASSERT_TRUE(image.loadFromData(FileBytes(dir.Path() / "run.png"), "PNG"));
  EXPECT_EQ(image.size(), size);

  // Layout and axes are computed again from the same size and runs that were drawn; with other
  // values the expected points would not match the picture.
  const ReportLayout layout = LayoutFor(QSizeF(size), runs);
  const ChartAxes axes = AxesFor(runs);
  // The points below are given as offsets, which is only right if the x axis does not show time.
  ASSERT_TRUE(axes.xIsOffset);
  // The write: 100 MiB/s up to 400 MiB, 14 MiB/s after; the verify 120 MiB/s up to 480 MiB.
  ExpectCurveAt(image, layout, axes, 200 * MiB, 100 * MiB, RunColour(0));
  ExpectCurveAt(image, layout, axes, 450 * MiB, 14 * MiB, RunColour(0));
  ExpectCurveAt(image, layout, axes, 300 * MiB, 120 * MiB, RunColour(1));
  // After 480 MiB the verify runs at 32 MiB/s. Each sample keeps 20 MiB or more away from a change
  // of speed, where the curve is steep and one column would hold many heights.
  ExpectCurveAt(image, layout, axes, 500 * MiB, 32 * MiB, RunColour(1));

  // The map shares the chart's offsets: sound up to 256 MiB, zeroed after.
  ASSERT_EQ(layout.maps.size(), 1u);
  const QRectF& bar = layout.maps[0];
  // The axis' top value times its unit gives the chart's right edge in bytes. The bar spans the
  // same range, so if the edge were 600 MiB, offset 300 MiB would lie in the bar's middle.
  const double right = axes.x.top * axes.x.unit.size;
  const auto mapPixel = [&](double offset) {
    return image.pixelColor(static_cast<int>(bar.left() + bar.width() * offset / right),
                            static_cast<int>(bar.top() + 3));
  };
  EXPECT_EQ(mapPixel(100 * MiB), SoundColour());
  EXPECT_EQ(mapPixel(270 * MiB), DamageClassColour(DamageClass::Zeroed));
}

TEST(ReportFile, TheNameMustSayWhichKindOfPicture) {
  ScratchDir dir;
  const auto problem = WriteReport({Fixture("write_512m.json")}, dir.Path() / "run.jpg");
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("does not end in .svg or .png"), std::string::npos) << *problem;
  // A refused name must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "run.jpg"));
  // The ending is compared without regard to case.
  EXPECT_FALSE(WriteReport({Fixture("write_512m.json")}, dir.Path() / "RUN.PNG"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "RUN.PNG"));
}

}  // namespace
}  // namespace disktest::report
