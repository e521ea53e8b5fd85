/*
 * Small stateless helpers that derive a finished run's speed and a few facts about it for whatever
 * prints the run.
 */
#include "core/run_report.h"

#include <cstdint>

namespace disktest {

std::int64_t BytesPerSecond(std::int64_t bytes, std::int64_t elapsedMs) {
  if (elapsedMs <= 0 || bytes <= 0) return 0;
  // Dividing first avoids forming bytes * 1000, which could overflow: 2500 bytes in 2000 ms give 1
  // * 1000 + 500 * 1000 / 2000 = 1250.
  const std::int64_t whole = bytes / elapsedMs;
  if (whole >= INT64_MAX / 1000) return INT64_MAX;
  return whole * 1000 + bytes % elapsedMs * 1000 / elapsedMs;
}

bool MovesAlongTheFile(const std::string& command) {
  return command == "write" || command == "verify" || command == "cycle" || command == "check";
}

std::string VerifyReadsOf(const RunReport& report) {
  if (!report.outcome.damage) return {};
  return report.unbuffered ? "unbuffered" : "cached";
}

}  // namespace disktest
