/*
 * Moves a batch of transfers through aligned slot buffers that a platform queue reads into or
 * writes from, so the callers' own memory needs no alignment. The constructor cuts one allocation
 * into slots and hands them to the queue; Run starts transfers in the order given, and Finish
 * collects each answer into its Transfer.
 */
#include "workers/queued_transfers.h"

#include <cstring>
#include <vector>

namespace disktest {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

QueuedTransfers::QueuedTransfers(platform::OpenFile& file, std::size_t slotBytes,
                                 std::size_t depth)
    : slotBytes_(slotBytes) {
  buffers_ = AlignedBlock::Allocate(depth * slotBytes);
  // Short of memory for every slot, a single one still works, with one transfer in flight.
  if (!buffers_) buffers_ = AlignedBlock::Allocate(slotBytes);
  std::vector<std::span<std::byte>> spans;
  for (std::size_t at = 0; at + slotBytes <= buffers_.Size(); at += slotBytes) {
    spans.emplace_back(buffers_.Data() + at, slotBytes);
  }
  // With no slot, queue_ stays null and Run answers each transfer with BadParameter.
  if (!spans.empty()) queue_ = file.Queue(std::move(spans), platform::QueueUse::Transfers);
}

void QueuedTransfers::Run(std::span<Transfer> transfers, bool write) {
  const std::size_t depth = queue_ ? queue_->Depth() : 0;
  started_.resize(depth);
  // Those in flight are the transfers from first to next (a transfer too large for a slot
  // among them takes none), transfer i in slot i % depth.
  std::size_t first = 0;
  const auto finishFirst = [&] {
    // A transfer refused for its size started nothing, so there is no answer to wait for.
    if (transfers[first].error.kind == platform::ErrorKind::None) {
      Finish(transfers[first], first % depth, write);
    }
    ++first;
  };
  for (std::size_t next = 0; next < transfers.size(); ++next) {
    Transfer& transfer = transfers[next];
    transfer.moved = 0;
    // Cleared before the start: an error left from an earlier run would make finishFirst pass over
    // a transfer in flight.
    transfer.error = {};
    if (depth == 0 || transfer.bytes.size() > slotBytes_) {
      transfer.error = {platform::ErrorKind::BadParameter, 0};
      continue;
    }
    if (next - first == depth) finishFirst();
    const std::size_t slot = next % depth;
    started_[slot] = Clock::now();
    if (write) {
      std::memcpy(buffers_.Data() + slot * slotBytes_, transfer.bytes.data(),
                  transfer.bytes.size());
      queue_->StartWrite(slot, transfer.offset, transfer.bytes.size());
    } else {
      queue_->StartRead(slot, transfer.offset, transfer.bytes.size());
    }
  }
  while (first < transfers.size()) finishFirst();
}

void QueuedTransfers::Finish(Transfer& transfer, std::size_t slot, bool write) {
  if (write) {
    const platform::Status written = queue_->FinishWrite(slot);
    // Taken when the answer is collected, so it includes any wait for earlier transfers, but for
    // reads not the copy below.
    transfer.seconds = SecondsSince(started_[slot]);
    if (written) {
      transfer.moved = transfer.bytes.size();
    } else {
      transfer.error = written.Error();
    }
    return;
  }
  const auto read = queue_->FinishRead(slot);
  transfer.seconds = SecondsSince(started_[slot]);
  if (read) {
    transfer.moved = *read;
  } else {
    transfer.error = read.Error().error;
    transfer.moved = read.Error().bytesGot;
  }
  // A failed read still hands over the bytes it got; the rest of the caller's span keeps its old
  // contents.
  std::memcpy(transfer.bytes.data(), buffers_.Data() + slot * slotBytes_, transfer.moved);
}

}  // namespace disktest
