// Waiting for something another thread or process brings about, looking every few
// milliseconds, with a time-out so a hang fails instead of holding the run.
#pragma once

#include <functional>

namespace disktest::testing {

// Polls condition every intervalMs until it holds; false after timeoutMs.
bool PollUntil(const std::function<bool()>& condition, int timeoutMs = 60000, int intervalMs = 1);

}  // namespace disktest::testing
