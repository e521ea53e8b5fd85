// Programs started with or without CAP_SYS_BOOT, decided by setpriv from outside the program.
#pragma once

#include <string>
#include <vector>

namespace disktest::testing {

// Whether this process can start a program that holds CAP_SYS_BOOT: setpriv itself says so.
bool CanGrantShutdownCapability();

// The command words to put before a program so that it holds CAP_SYS_BOOT.
std::vector<std::string> WithShutdownCapability();

// The command words to put before a program so that it does not hold CAP_SYS_BOOT (none for a
// user other than root, whose programs never hold it).
std::vector<std::string> WithoutShutdownCapability();

// args with prefix before them.
std::vector<std::string> Prefixed(std::vector<std::string> prefix,
                                  const std::vector<std::string>& args);

}  // namespace disktest::testing
