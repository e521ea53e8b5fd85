/*
 * Builds setpriv command prefixes that give or withhold the sys_boot capability; Prefixed puts one
 * before a command.
 */
#include "shutdown_capability.h"

#include <unistd.h>

#include "process_runner.h"

namespace disktest::testing {

bool CanGrantShutdownCapability() {
  std::vector<std::string> args = WithShutdownCapability();
  args.emplace_back("/bin/true");
  // Running a harmless program under the prefix shows whether setpriv can really grant the
  // capability here.
  return RunProcess(args, {}, 30000).exitCode == 0;
}

std::vector<std::string> WithShutdownCapability() {
  // A capability can be ambient only if it is also inheritable, so both are raised.
  return {"/usr/bin/setpriv", "--inh-caps=+sys_boot", "--ambient-caps=+sys_boot"};
}

std::vector<std::string> WithoutShutdownCapability() {
  // Without root the prefix is empty, and Prefixed then returns the command unchanged.
  if (::geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--inh-caps=-sys_boot", "--bounding-set=-sys_boot"};
}

std::vector<std::string> Prefixed(std::vector<std::string> prefix,
                                  const std::vector<std::string>& args) {
  prefix.insert(prefix.end(), args.begin(), args.end());
  return prefix;
}

}  // namespace disktest::testing
