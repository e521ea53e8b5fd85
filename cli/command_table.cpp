#include "cli/command_table.h"

#include "cli/cycle_command.h"
#include "workers/random_read_worker.h"
#include "workers/sequential_write_worker.h"
#include "workers/trace_replay_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {
namespace {

constexpr CommandEntry entries[] = {
    {"write", SequentialWriteWorker},
    {"verify", VerifyWorker},
    {"random", RandomReadWorker},
    {"replay", TraceReplayWorker},
    {"cycle", nullptr, RunCycle},
};

}  // namespace

const CommandEntry* FindCommand(std::string_view name) {
  for (const CommandEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace disktest::cli
