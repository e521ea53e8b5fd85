#include "cli/probe_target.h"

namespace disktest::cli {

platform::Result<platform::File> OpenProbeTarget(platform::Host& host, const std::string& name,
                                                 const platform::OpenOptions& options) {
  return host.OpenTarget(name, options);
}

}  // namespace disktest::cli
