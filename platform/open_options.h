// How a test opens its files: the three check boxes NO_BUFFERING, WRITE_THROUGH and
// RANDOM_ACCESS.
#pragma once

namespace platform {

struct OpenOptions {
  bool unbuffered = false;    // past the system's cache (O_DIRECT)
  bool writeThrough = false;  // each write on the medium before it returns (O_DSYNC)
  bool randomAccess = false;  // no read-ahead (a random-access advice)

  friend bool operator==(const OpenOptions&, const OpenOptions&) = default;
};

}  // namespace platform
