// A module of the program's own: a shared object installed with it, loaded only when a run
// needs it, from the program's folder's ModuleFolder (the build tree is laid out the same way),
// never from a folder that the environment or a user names.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

class ProgramModule {
 public:
  // The module stays in memory until the program ends (what it started may still refer to it).
  virtual ~ProgramModule() = default;
  // The address of the symbol of that name the module shows; null when it shows none.
  virtual void* Symbol(const char* name) const = 0;
};

// The module fileName, loaded with every symbol bound; or why not, in one line (the loader's
// own words).
Result<std::unique_ptr<ProgramModule>, std::string> LoadProgramModule(std::string_view fileName);

}  // namespace platform
