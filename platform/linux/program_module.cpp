/*
 * Loads a shared library from a folder located relative to the running executable and returns an
 * owner that resolves symbols and closes the handle when destroyed, or the reason as text.
 */
#include "platform/program_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace platform {
namespace {

class LoadedModule final : public ProgramModule {
 public:
  explicit LoadedModule(void* handle) : handle_(handle) {}
  // Loaded with RTLD_NODELETE: the module's code stays for whatever it registered (Qt's exit
  // handlers), and this only gives the handle back.
  ~LoadedModule() override { ::dlclose(handle_); }
  // A copy would close the same handle twice.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  void* Symbol(const char* name) const override { return ::dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

Result<std::unique_ptr<ProgramModule>, std::string> LoadProgramModule(std::string_view fileName) {
  std::error_code error;
  // The link names the executable itself, so neither the working directory nor argv[0] affects the
  // search.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "cannot tell where the program is: " + error.message();
  const std::filesystem::path path =
      (program.parent_path() / DISKTEST_MODULE_FOLDER / fileName).lexically_normal();
  ::dlerror();
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    // Read once into a variable, because a second dlerror call would return null.
    const char* why = ::dlerror();
    return std::string(why != nullptr ? why : "cannot load " + path.string());
  }
  return std::unique_ptr<ProgramModule>(std::make_unique<LoadedModule>(handle));
}

}  // namespace platform
