/*
 * Reads an SVG in one pass into a flat list of shapes, each with the fill and stroke in force
 * where it stands, plus the picture's size and words. A stack of paints follows the nesting of
 * elements, and the two counting functions then search the finished list.
 */
#include "svg_shapes.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace disktest::testing {
namespace {

struct Paint {
  QString fill;
  QString stroke;
};

// Starts from the enclosing element's paint and replaces just what the element states in its fill
// and stroke attributes; colours given in a style attribute are not looked at.
Paint Inherit(const Paint& outer, const QXmlStreamAttributes& attributes) {
  Paint paint = outer;
  if (attributes.hasAttribute(QStringLiteral("fill"))) {
    paint.fill = attributes.value(QStringLiteral("fill")).toString();
  }
  if (attributes.hasAttribute(QStringLiteral("stroke"))) {
    paint.stroke = attributes.value(QStringLiteral("stroke")).toString();
  }
  return paint;
}

}  // namespace

SvgContents ReadSvg(const QByteArray& svg) {
  SvgContents contents;
  QXmlStreamReader reader(svg);
  // The empty paint at the bottom gives the root element something to inherit from. Each start
  // pushes one paint and each end pops one, so back() is the paint of the enclosing element.
  std::vector<Paint> groups = {Paint{}};
  int inText = 0;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isCharacters() && inText > 0) contents.text += reader.text();
    if (reader.isStartElement()) {
      const QString name = reader.name().toString();
      if (name == QStringLiteral("text")) ++inText;
      const Paint paint = Inherit(groups.back(), reader.attributes());
      if (name == QStringLiteral("svg")) {
        contents.width = reader.attributes().value(QStringLiteral("width")).toString();
        contents.height = reader.attributes().value(QStringLiteral("height")).toString();
        contents.viewBox = reader.attributes().value(QStringLiteral("viewBox")).toString();
      } else if (name != QStringLiteral("g")) {
        // Anything other than svg and g lands here, so a title or a tspan is listed as a shape
        // too.
        contents.shapes.push_back({name, paint.fill, paint.stroke});
      }
      groups.push_back(paint);
    } else if (reader.isEndElement()) {
      groups.pop_back();
      if (reader.name() == QStringLiteral("text")) {
        --inText;
        contents.text += QLatin1Char('\n');
      }
    }
  }
  // A parse error also ends the loop, so the shapes read before it remain in contents.
  contents.wellFormed = !reader.hasError();
  contents.error = reader.errorString();
  return contents;
}

int CountStroked(const SvgContents& svg, const QString& element, const QString& colour) {
  // Colours are compared as text, so "#FF0000" does not match "#ff0000". The fill must be stated
  // as "none", on the shape or a group: an unstated fill is "" and does not count.
  return static_cast<int>(std::count_if(svg.shapes.begin(), svg.shapes.end(), [&](const SvgShape& shape) {
    return shape.element == element && shape.stroke == colour && shape.fill == QStringLiteral("none");
  }));
}

int CountFilled(const SvgContents& svg, const QString& element, const QString& colour) {
  return static_cast<int>(std::count_if(svg.shapes.begin(), svg.shapes.end(), [&](const SvgShape& shape) {
    return shape.element == element && shape.fill == colour && shape.stroke == QStringLiteral("none");
  }));
}

}  // namespace disktest::testing
