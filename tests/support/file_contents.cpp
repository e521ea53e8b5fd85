#include "file_contents.h"

#include <fstream>
#include <iterator>

namespace disktest::testing {

std::string FileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace disktest::testing
