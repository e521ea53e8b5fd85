// disktest-cli witness in a process of its own on a loopback port of the system's choosing, its
// journals in a folder of its own, stopped when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "background_process.h"

namespace disktest::testing {

class Listener {
 public:
  // Starts program's witness with its journals in dir/journals (made here) and extra arguments,
  // and waits until it says its port.
  Listener(const std::string& program, const std::filesystem::path& dir,
           const std::vector<std::string>& extra = {});
  // "tcp:127.0.0.1:PORT".
  std::string Witness() const { return "tcp:127.0.0.1:" + port_; }
  const std::string& Port() const { return port_; }
  const std::filesystem::path& Journals() const { return journals_; }
  BackgroundProcess& Process() { return process_; }

 private:
  std::filesystem::path journals_;
  BackgroundProcess process_;
  std::string port_ = "0";
};

}  // namespace disktest::testing
