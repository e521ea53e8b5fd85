// The probe's report as JSON: the verdict as numbers and every place it tested.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "workers/probe.h"

namespace disktest::cli {

// How the probe ran, beside what it found.
struct ProbeRunFacts {
  std::string target;
  bool unbuffered = true;
  std::optional<std::string> undoFile;  // none: destructive
  bool restored = false;                // every saved block put back and checked
};

nlohmann::json ProbeJson(const ProbeReport& report, const ProbeRunFacts& facts, int exitStatus);

}  // namespace disktest::cli
