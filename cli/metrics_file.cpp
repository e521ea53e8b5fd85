/*
 * Turns the result of a finished test command into metrics targets and writes their text to the
 * file that options.metrics names. MetricsTargetOf gathers what identifies the target;
 * WriteMetricsOf makes one such target and hands it to WriteMetrics, which renders the text and
 * replaces the file. Both writers return true at once when no metrics were asked for, so false
 * means a failed write that err already explains.
 */
#include "cli/metrics_file.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/current_folder.h"
#include "platform/host/file_replacement.h"
#include "platform/host/machine_identity.h"

namespace disktest::cli {
namespace {

// These test what --target names; write and verify only with it.
bool TestsTheTarget(const CliOptions& options) {
  // With "write" or "verify" and no --target the answer is false, and the metrics then name a
  // folder instead.
  return options.command == "random" || options.command == "replay" ||
         options.command == "probe" ||
         (options.targetGiven && (options.command == "write" || options.command == "verify"));
}

double SecondsSince1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool TakesMetrics(const std::string& command) {
  constexpr std::array tests{"write", "verify", "check", "random", "replay", "cycle", "probe"};
  return std::find(tests.begin(), tests.end(), command) != tests.end();
}

MetricsTarget MetricsTargetOf(const CliOptions& options, MetricsResult result, int exitStatus,
                              const std::optional<std::string>& folder) {
  MetricsTarget target;
  target.test = options.command;
  target.result = result;
  target.exitStatus = exitStatus;
  // The clock is read here, so a late call gives a late end time.
  target.endedAtSeconds = SecondsSince1970();
  if (TestsTheTarget(options)) {
    target.target = options.target;
    const linux_host::DeviceFolders folders = linux_host::DeviceFoldersOf();
    // Only device nodes have serials; a file's stat could wait on a hung medium for ever.
    if (const auto path = linux_host::ToLinuxPath(folders, options.target);
        path && path->starts_with("/dev/")) {
      target.serial = linux_host::DiskSerialOf(folders, *path);
    }
  } else if (folder) {
    target.target = *folder;
  } else {
    // The program has moved into -C's folder: the current folder is the one the test used.
    target.target = platform::CurrentFolder().value_or(options.directory.value_or("."));
  }
  return target;
}

bool WriteMetricsOf(const CliOptions& options, MetricsResult result, int exitStatus,
                    std::ostream& err) {
  if (!options.metrics) return true;
  const MetricsTarget targets[] = {MetricsTargetOf(options, result, exitStatus)};
  return WriteMetrics(options, targets, err);
}

bool WriteMetrics(const CliOptions& options, std::span<const MetricsTarget> targets,
                  std::ostream& err) {
  if (!options.metrics) return true;
  // The text is complete before the file is replaced.
  const std::string text = MetricsText(linux_host::HostName(), targets);
  if (const auto failure = linux_host::ReplaceFile(*options.metrics, text)) {
    err << "disktest-cli: cannot write the metrics " << *options.metrics << ": "
        << linux_host::DescribeFailure(*failure) << "\n";
    return false;
  }
  return true;
}

}  // namespace disktest::cli
