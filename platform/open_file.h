// A file or device open for the tool: closed when its owner lets it go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/cached_pages.h"
#include "platform/disk_geometry.h"
#include "platform/result.h"

namespace platform {

// A read that failed part-way: why, and how many bytes came before the failure.
struct ReadFailure {
  SystemError error;
  std::size_t bytesGot = 0;
};

class IoQueue;

// What a queue's requests will be, so that the file can choose how to keep them in flight.
enum class QueueUse {
  // Reads and writes anywhere.
  Transfers,
  // Writes one after another from the start, each making a file longer than it was.
  Appending,
};

class OpenFile {
 public:
  virtual ~OpenFile() = default;

  // Reads bytes.size() bytes at offset, looping over short counts and interrupted calls. Meeting
  // the end of the file gives the bytes got; an error part-way is a failure.
  virtual Result<std::size_t, ReadFailure> ReadAt(std::int64_t offset,
                                                  std::span<std::byte> bytes) = 0;
  // Writes all of bytes at offset; anything short of all of them is a failure (a write that
  // takes nothing: DiskFull).
  virtual Status WriteAt(std::int64_t offset, std::span<const std::byte> bytes) = 0;
  // Size in bytes of a file, or of a block device.
  virtual Result<std::int64_t> Size() = 0;
  // Writes the file's data back to its medium (fdatasync; a device: its flush).
  virtual Status Flush() = 0;
  // Writes the file's data back and drops its pages from the system's cache, so that the next
  // reads through the cache come from the medium; says whether any page was left.
  virtual CachedPages DropCachedPages() = 0;
  // A block device's size and logical sector size as whole cylinders (disk_geometry.h); for
  // anything else NotForThisObject.
  virtual Result<DiskGeometry> Geometry() = 0;
  // A queue of up to buffers.size() requests in flight on this file, one per buffer (each
  // aligned as an unbuffered transfer needs, and left alone by the caller while its request is
  // in flight). Where the file cannot keep several in flight: one request at a time through
  // ReadAt and WriteAt, with a depth of 1. The queue must go before the file.
  virtual std::unique_ptr<IoQueue> Queue(std::vector<std::span<std::byte>> buffers,
                                         QueueUse use);
};

// An open file, closed when it goes.
using File = std::unique_ptr<OpenFile>;

}  // namespace platform
