// disktest-cli report, and the picture that --report asks for at the end of a run.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_options.h"
#include "core/run_report.h"
#include "report/picture_module.h"

namespace disktest::cli {

// What is wrong with the picture options (--out, --report, --picture-size), if anything.
std::optional<std::string> PictureOptionsProblem(const CliOptions& options);

// The picture's size that --picture-size gives, or the default.
report::PicturePixels PictureSizeOf(const CliOptions& options);

// Writes a drawn picture at name; the problem in one line where it was not drawn or written.
std::optional<std::string> WriteDrawnPicture(const report::DrawnBytes& picture,
                                             const std::string& name);

// Draws the runs of options.runFiles into options.out. 0 when written; 2 when a file cannot be
// read or is not a run summary (said on err); 1 when the picture cannot be written.
int RunReportCommand(const CliOptions& options, std::ostream& err);

// Draws the run that just ended, from its report in memory, into *options.report. Says on err
// why not (the system's reason when the file cannot be written), if it could not, and returns
// false then.
bool WriteRunPicture(const RunReport& run, const CliOptions& options, std::ostream& err);

}  // namespace disktest::cli
