// The shapes of an SVG file with the fill and stroke they inherit from their groups, for
// counting what a picture holds.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace disktest::testing {

struct SvgShape {
  QString element;  // "polyline", "rect", "path", "text", ...
  QString fill;     // the nearest fill, its own or a group's; "" when none says
  QString stroke;   // the same for the stroke
};

struct SvgContents {
  bool wellFormed = false;
  QString error;    // the parser's complaint when not well-formed
  QString width, height, viewBox;
  std::vector<SvgShape> shapes;
  QString text;     // the words of every text element, each element's on a line of its own
};

SvgContents ReadSvg(const QByteArray& svg);

// How many shapes of element are stroked in colour (a "#rrggbb" name) and have no fill.
int CountStroked(const SvgContents& svg, const QString& element, const QString& colour);
// How many shapes of element are filled in colour and have no stroke.
int CountFilled(const SvgContents& svg, const QString& element, const QString& colour);

}  // namespace disktest::testing
