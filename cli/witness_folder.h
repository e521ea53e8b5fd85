// A listener's folder of journals: one per writer's run, named from its run id alone, and the
// search for the newest run of a check file that a verify asks for.
#pragma once

#include <string>

#include "cli/witness_records.h"
#include "cli/witness_wire.h"
#include "platform/host/held_folder.h"

namespace disktest::cli {

// The name of identity's journal: its run id's 32 hex digits and ".witness".
std::string JournalName(const WitnessIdentity& identity);

// The journal of the newest run (by its start, then by when its journal was written last) of
// asked's place, block size and increment among the journals in folder; other files there are
// passed over.
WitnessJournalReply NewestJournal(const linux_host::HeldFolder& folder,
                                  const WitnessIdentity& asked);

}  // namespace disktest::cli
