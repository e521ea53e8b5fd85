#include "core/test_state.h"

#include <memory>

namespace disktest {

TestState& TheTestState() {
  // Never destroyed: a detached worker may still use it while the process exits.
  static auto* state = std::make_unique<TestState>().release();
  return *state;
}

}  // namespace disktest
