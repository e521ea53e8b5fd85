/*
 * Tells a picture's kind from its name's extension alone; the name check asks the same function,
 * so both accept the same names.
 */
#include "report/picture_names.h"

#include <algorithm>
#include <cctype>

namespace disktest::report {

std::optional<PictureKind> PictureKindOf(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".svg") return PictureKind::Svg;
  if (extension == ".png") return PictureKind::Png;
  return std::nullopt;
}

std::optional<std::string> PictureNameProblem(const std::filesystem::path& name) {
  if (PictureKindOf(name)) return std::nullopt;
  return "the picture's name \"" + name.string() + "\" does not end in .svg or .png";
}

}  // namespace disktest::report
