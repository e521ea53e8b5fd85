// Draws the picture of runs into memory, SVG or PNG by the name's extension, for the caller to
// write. Needs no display: without a running Qt application it starts one on Qt's offscreen
// platform plugin for the drawing.
#pragma once

#include <QByteArray>
#include <QPainter>
#include <QSize>
#include <QSizeF>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/picture_names.h"
#include "report/run_summary.h"

namespace disktest::report {

inline constexpr QSize DefaultPictureSize(DefaultPicturePixels.width, DefaultPicturePixels.height);

struct DrawnPicture {
  QByteArray bytes;     // the file's contents; empty when it could not be drawn
  std::string problem;  // why not, in one line
};

// An SVG's title and description.
struct PictureText {
  std::string title;
  std::string description;
};

// Paints a picture onto a painter whose device is the size given.
using Painting = std::function<void(QPainter&, QSizeF)>;

// Draws what paint paints as the picture that name asks for (size pixels; an SVG's view box).
// Safe from several threads: they draw one at a time.
DrawnPicture DrawPicture(const std::filesystem::path& name, QSize size, const PictureText& text,
                         const Painting& paint);

// Draws runs as the picture that name asks for (size pixels; an SVG's view box).
DrawnPicture DrawReport(const std::vector<RunSummary>& runs, const std::filesystem::path& name,
                        QSize size = DefaultPictureSize);

}  // namespace disktest::report
