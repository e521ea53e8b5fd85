// Writes the picture of runs to a file, SVG or PNG by the name's extension. Needs no display:
// without a running Qt application it starts one on Qt's offscreen platform plugin for the
// drawing.
#pragma once

#include <QSize>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report/run_summary.h"

namespace disktest::report {

inline constexpr QSize DefaultPictureSize(1200, 750);

// Whether name ends in .svg or .png (either case); the problem in one line otherwise.
std::optional<std::string> PictureNameProblem(const std::filesystem::path& name);

// Draws runs into picture (size pixels; an SVG's view box). Returns the problem in one line
// when the name is not .svg or .png or the file cannot be written; nothing on success.
std::optional<std::string> WriteReport(const std::vector<RunSummary>& runs,
                                       const std::filesystem::path& picture,
                                       QSize size = DefaultPictureSize);

}  // namespace disktest::report
