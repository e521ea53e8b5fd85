/*
 * Reads a small file into memory only when the effective user owns it and its mode gives group and
 * others nothing, and otherwise words the refusal. The checks use the metadata that OpenRegular
 * took from the open descriptor, so they hold for the very file that ReadToEnd then reads, even if
 * the path is renamed meanwhile.
 */
#include "platform/host/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/linux/whole_file.h"

namespace linux_host {

std::string DescribeSecretFileProblem(const SecretFileProblem& problem) {
  switch (problem.kind) {
    case SecretFileProblem::Kind::NotOwnerOnly:
      return "it must be a file of this user that nobody else may read or write (chmod 600)";
    case SecretFileProblem::Kind::TooLong:
      return "it is too long";
    case SecretFileProblem::Kind::System:
      break;
  }
  return std::strerror(problem.errnoValue);
}

std::variant<std::string, SecretFileProblem> ReadSecretFile(const std::filesystem::path& path,
                                                           std::size_t maxBytes) {
  using Kind = SecretFileProblem::Kind;
  struct stat info {};
  const auto fd = OpenRegular(AT_FDCWD, path.string(), O_RDONLY, info);
  if (!fd) return SecretFileProblem{Kind::System, fd.Error().errnoValue};
  // Mode 0640 leaves 040 under the mask and is refused; 0600 and 0400 leave 0.
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return SecretFileProblem{Kind::NotOwnerOnly, 0};
  }
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > maxBytes) {
    return SecretFileProblem{Kind::TooLong, 0};
  }
  auto bytes = ReadToEnd(fd->Get(), static_cast<std::size_t>(info.st_size));
  if (!bytes) return SecretFileProblem{Kind::System, bytes.Error().errnoValue};
  return std::move(*bytes);
}

}  // namespace linux_host
