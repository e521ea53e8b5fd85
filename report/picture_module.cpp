// The picture module's entry: the one symbol it shows (the rest of it is hidden at the link).
#include "report/picture_module.h"

#include "report/probe_map.h"
#include "report/report_file.h"

namespace disktest::report {
namespace {

DrawnBytes BytesOf(const DrawnPicture& picture) {
  return {picture.bytes.toStdString(), picture.problem};
}

DrawnBytes DrawReportBytes(const std::vector<RunSummary>& runs, const std::string& name,
                           PicturePixels size) {
  return BytesOf(DrawReport(runs, name, QSize(size.width, size.height)));
}

DrawnBytes DrawProbeMapBytes(const ProbeReport& report, const ProbeMapText& text,
                             const std::string& name, PicturePixels size) {
  return BytesOf(DrawProbeMap(report, text, name, QSize(size.width, size.height)));
}

constexpr PictureDrawings Drawings{&DrawReportBytes, &DrawProbeMapBytes};

}  // namespace
}  // namespace disktest::report

extern "C" __attribute__((visibility("default"))) const disktest::report::PictureDrawings*
disktest_picture_drawings() {
  return &disktest::report::Drawings;
}
