// The pictures that disktest-cli draws, in a module of their own (PictureModuleFile), so that
// a run that draws none starts without loading Qt: the module is loaded for a picture only.
// Its one entry, PictureDrawingsEntry, gives its drawings.
#pragma once

#include <string>
#include <vector>

#include "report/picture_names.h"
#include "report/run_summary.h"
#include "workers/probe.h"

namespace disktest::report {

inline constexpr char PictureModuleFile[] = "disktest-pictures.so";
inline constexpr char PictureDrawingsEntry[] = "disktest_picture_drawings";

// A drawn picture's file: its bytes, or (empty) why it could not be drawn, in one line.
struct DrawnBytes {
  std::string bytes;
  std::string problem;
};

// What the probe's map says besides the report: the target as named and the verdict line.
struct ProbeMapText {
  std::string target;
  std::string verdict;
};

// The drawings, each as the picture that name asks for (.svg or .png), of size pixels.
struct PictureDrawings {
  // Runs as disktest-cli report and --report draw them.
  DrawnBytes (*drawReport)(const std::vector<RunSummary>& runs, const std::string& name,
                           PicturePixels size);
  // The probe's map of every place it tested.
  DrawnBytes (*drawProbeMap)(const ProbeReport& report, const ProbeMapText& text,
                             const std::string& name, PicturePixels size);
};

// The entry's type: the module's drawings, which live as long as the module is loaded.
using PictureDrawingsOf = const PictureDrawings* (*)();

}  // namespace disktest::report
