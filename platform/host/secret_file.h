// A secret the tool is given in a file of its own, such as the witness's shared token: read
// only from a regular file of the running user that nobody else may read or write, never
// through a link at its name, and bounded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

namespace linux_host {

struct SecretFileProblem {
  enum class Kind {
    NotOwnerOnly,  // another user owns it, or its group or others may read or write it
    TooLong,       // longer than the bound
    System,        // a call failed (ELOOP for a link at the name); errnoValue says why
  };
  Kind kind = Kind::System;
  int errnoValue = 0;
};

// The problem in words.
std::string DescribeSecretFileProblem(const SecretFileProblem& problem);

// The file's whole contents, at most maxBytes.
std::variant<std::string, SecretFileProblem> ReadSecretFile(const std::filesystem::path& path,
                                                           std::size_t maxBytes);

}  // namespace linux_host
