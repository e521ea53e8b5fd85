// What became of a file's pages in the system's cache when they were asked to go.
#pragma once

namespace platform {

enum class CachedPages {
  Dropped,          // none is left: the next reads come from the medium
  Kept,             // some could not be dropped: reads may come from the cache
  MemoryFileSystem  // the file lives in memory (tmpfs): there is no medium beneath the cache
};

}  // namespace platform
