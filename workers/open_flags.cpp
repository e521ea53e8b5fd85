/*
 * Joins the chosen open options into one flag word, 0 when none of them is set.
 */
#include "workers/open_flags.h"

namespace disktest {

win::DWORD OpenFlagsOf(const OpenOptions& open) {
  win::DWORD flags = 0;
  if (open.randomAccess) flags |= win::FILE_FLAG_RANDOM_ACCESS;
  if (open.unbuffered) flags |= win::FILE_FLAG_NO_BUFFERING;
  if (open.writeThrough) flags |= win::FILE_FLAG_WRITE_THROUGH;
  return flags;
}

}  // namespace disktest
