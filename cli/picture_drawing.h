// Drawing a picture through the picture module (report/picture_module.h), loaded for the one
// picture, so that disktest-cli starts without Qt.
#pragma once

#include <string>
#include <vector>

#include "report/picture_module.h"

namespace disktest::cli {

// The runs drawn as the picture that name asks for, or why not.
report::DrawnBytes DrawRunsPicture(const std::vector<report::RunSummary>& runs,
                                   const std::string& name, report::PicturePixels size);

// The probe's map drawn as the picture that name asks for, or why not.
report::DrawnBytes DrawProbeMapPicture(const ProbeReport& probe, const report::ProbeMapText& text,
                                       const std::string& name, report::PicturePixels size);

}  // namespace disktest::cli
