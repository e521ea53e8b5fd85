/*
 * Builds the target name an undo file records, the file's own default name and the refusal given
 * while one stands there, from strings and the current folder alone.
 */
#include "cli/undo_file_name.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace disktest::cli {
namespace {

constexpr std::string_view DeviceNamePrefix = "\\\\.\\";

}  // namespace

std::string LastingName(const std::string& name) {
  if (name.starts_with(DeviceNamePrefix)) return name;
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ignored);
  // An empty path means absolute failed, so the name stays as given.
  return absolute.empty() ? name : absolute.lexically_normal().string();
}

std::string UndoFileName(const std::string& prefix, const std::string& target) {
  std::string name = std::filesystem::path(target).filename().string();
  if (name.starts_with(DeviceNamePrefix)) name.erase(0, DeviceNamePrefix.size());
  // isalnum is undefined for negative values, hence the cast. A device name \\.\X: has lost its
  // prefix by now and ends up as X_.
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'); },
      '_');
  // A target that ends in a slash has no last part, and "target" stands in for it.
  return prefix + (name.empty() ? std::string("target") : name) + ".bin";
}

std::string UndoFileAlreadyThere(const std::string& path) {
  return "disktest-cli: an undo file is already at " + path +
         ": put its blocks back with probe --restore " + path +
         " (or remove it) first; nothing was written";
}

}  // namespace disktest::cli
