// disktest-cli's command line: arguments separated by zero bytes. Whatever comes in, the
// parse ends in usage (0 or 2) or in options that the program can run with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_table.h"
#include "core/size_text.h"

// Each abort marks a broken promise of the parser: without options the exit status is 0 or 2, with
// options it is 0 and the command is one the command table knows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = {"disktest-cli"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    // A zero byte ends an argument even when it is empty, so the bytes a 0 0 b give "a", "" and
    // "b". A zero at the very end adds no further empty argument.
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) args.push_back(current);
  std::vector<const char*> argv;
  // These pointers lead into the strings of args, so args must not change until the parse is over.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  const auto parsed = disktest::cli::ParseOptions(static_cast<int>(args.size()), argv.data());
  if (!parsed.options) {
    if (parsed.exitStatus != 0 && parsed.exitStatus != 2) std::abort();
    return 0;
  }
  if (parsed.exitStatus != 0) std::abort();
  const auto& options = *parsed.options;
  if (disktest::cli::FindCommand(options.command) == nullptr) std::abort();
  const std::int64_t block = disktest::ParseSizeText(options.block.substr(0, 511));
  // Keeps the low 32 bits, so a size that fits only 64 bits is caught: "4G" is 2^32 and becomes 0,
  // "2G" becomes negative.
  const auto block32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(block));
  if (block32 <= 0) std::abort();
  if (options.command == "cycle" &&
      (!options.size || disktest::ParseSizeText(*options.size) == 0)) {
    std::abort();
  }
  return 0;
}
