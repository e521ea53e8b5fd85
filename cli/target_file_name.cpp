#include "cli/target_file_name.h"

namespace disktest::cli {
namespace {

// Leaves room under a file system's 255 bytes for "-NN" and the extension.
constexpr std::size_t NameBytesMax = 200;

bool Kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

std::string FileNameSafe(const std::string& text) {
  std::string safe;
  for (const char c : text) safe += Kept(c) ? c : '_';
  if (!safe.empty() && safe.front() == '.') safe.front() = '_';
  return safe;
}

std::string TargetFileName(const std::string& target) {
  std::string name;
  for (const char c : target) {
    const char kept = c == '/' ? '-' : Kept(c) ? c : '_';
    // Runs of separators ("//", a trailing "/") say nothing.
    if (kept == '-' && (name.empty() || name.back() == '-')) continue;
    name += kept;
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  if (name.size() > NameBytesMax) name.resize(NameBytesMax);
  // "." and ".." name folders, and a leading dot hides the file.
  if (!name.empty() && name.front() == '.') name.front() = '_';
  return name.empty() ? "target" : name;
}

std::string UniqueTargetFileName(const std::string& target, std::set<std::string>& taken) {
  const std::string base = TargetFileName(target);
  std::string name = base;
  for (int n = 2; taken.contains(name); ++n) name = base + "-" + std::to_string(n);
  taken.insert(name);
  return name;
}

}  // namespace disktest::cli
