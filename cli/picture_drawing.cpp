/*
 * Draws pictures through a module loaded at run time. Each drawing call loads it anew through
 * LoadDrawings, calls one function from its table, and returns either the drawn bytes or the
 * reason there are none.
 */
#include "cli/picture_drawing.h"

#include <memory>

#include "platform/program_module.h"

namespace disktest::cli {
namespace {

// The module's drawings with the module that holds them, or why they cannot be had.
struct LoadedDrawings {
  // Owns the code behind drawings, so it must be held for as long as that pointer is used.
  std::unique_ptr<platform::ProgramModule> module;
  const report::PictureDrawings* drawings = nullptr;
  std::string problem;
};

LoadedDrawings LoadDrawings() {
  auto loaded = platform::LoadProgramModule(report::PictureModuleFile);
  if (!loaded) return {nullptr, nullptr, "the picture module cannot be loaded: " + loaded.Error()};
  LoadedDrawings drawings{std::move(*loaded), nullptr, {}};
  const auto entry = reinterpret_cast<report::PictureDrawingsOf>(
      drawings.module->Symbol(report::PictureDrawingsEntry));
  // The module loaded but lacks the entry point; drawings stays null, which callers test before
  // use.
  if (entry == nullptr) {
    drawings.problem = std::string("the picture module has no ") + report::PictureDrawingsEntry;
    return drawings;
  }
  drawings.drawings = entry();
  return drawings;
}

}  // namespace

report::DrawnBytes DrawRunsPicture(const std::vector<report::RunSummary>& runs,
                                   const std::string& name, report::PicturePixels size) {
  // Kept in a named local so that the module outlasts the drawing call below.
  const LoadedDrawings loaded = LoadDrawings();
  if (loaded.drawings == nullptr) return {{}, loaded.problem};
  return loaded.drawings->drawReport(runs, name, size);
}

report::DrawnBytes DrawProbeMapPicture(const ProbeReport& probe, const report::ProbeMapText& text,
                                       const std::string& name, report::PicturePixels size) {
  const LoadedDrawings loaded = LoadDrawings();
  if (loaded.drawings == nullptr) return {{}, loaded.problem};
  return loaded.drawings->drawProbeMap(probe, text, name, size);
}

}  // namespace disktest::cli
