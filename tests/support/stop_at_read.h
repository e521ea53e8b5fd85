// A fake host that presses Stop while the n-th read is under way, so a test knows exactly which
// reads came before and after Stop. The tick can be made to leap, so every read is reported.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "fake_host.h"

namespace disktest::testing {

class StopAtRead : public FakeHost {
 public:
  using FakeHost::FakeHost;

  // Read number n (from 1) calls stop before it reads; 0 never does.
  int stopAtRead = 0;
  std::function<void()> stop;

  // Each reading of the tick is two seconds after the one before, so every transfer is
  // followed by a progress report.
  void LeapingTick();

  void ReadBegins(int number) override;

 private:
  std::shared_ptr<std::atomic<std::uint32_t>> tickValue_ =
      std::make_shared<std::atomic<std::uint32_t>>(0);
};

}  // namespace disktest::testing
