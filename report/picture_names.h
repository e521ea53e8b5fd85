// What a picture's name and size ask for, known without drawing anything: the programs check
// them before a run, and load the drawing only for a picture.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace disktest::report {

enum class PictureKind { Svg, Png };

// The kind by the name's extension, .svg or .png in either case; none for any other.
std::optional<PictureKind> PictureKindOf(const std::filesystem::path& name);

// Whether name ends in .svg or .png (either case); the problem in one line otherwise.
std::optional<std::string> PictureNameProblem(const std::filesystem::path& name);

// A picture's size in pixels (an SVG's view box).
struct PicturePixels {
  int width = 0;
  int height = 0;
};
inline constexpr PicturePixels DefaultPicturePixels{1200, 750};

}  // namespace disktest::report
