#include "core/run_record.h"

#include <memory>

namespace disktest {

RunRecord& TheRunRecord() {
  // Never destroyed: a detached worker may still use it while the process exits.
  static auto* state = std::make_unique<RunRecord>().release();
  return *state;
}

}  // namespace disktest
