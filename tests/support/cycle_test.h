// A test of the unattended cycle run as a process of its own: a scratch directory holding the
// folder the cycle counts its instance in, the folder it works in, and the restart stand-in's
// record.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace disktest::testing {

class CycleTest : public ::testing::Test {
 protected:
  // Makes the runtime and work folders.
  CycleTest();

  // The environment entries that point the program at runtime_ and record_, as RunProcess and
  // BackgroundProcess take them.
  std::vector<std::string> CycleEnvironment() const;
  std::filesystem::path CheckFile() const { return work_ / "Chkfl.txt"; }

  ScratchDir dir_;
  std::filesystem::path runtime_ = dir_.Path() / "runtime";
  std::filesystem::path work_ = dir_.Path() / "work";
  std::filesystem::path record_ = dir_.Path() / "restarts";
};

}  // namespace disktest::testing
