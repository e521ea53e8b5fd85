// A count of bytes as people read it on a medium's label and in f3's and H2testw's reports:
// beside the exact count, binary units (KiB, MiB, GiB, TiB: what f3 and H2testw count in) and
// decimal ones (kB, MB, GB, TB: what a medium's packaging announces).
#pragma once

#include <cstdint>
#include <string>

namespace disktest {

// "256.00 MiB, 268.44 MB" for 268,435,456; "512 bytes" below 1,000. Two decimals, rounded.
std::string HumanUnits(std::int64_t bytes);

// "268,435,456 bytes (256.00 MiB, 268.44 MB)"; below 1,000 only "512 bytes".
std::string BytesInUnits(std::int64_t bytes);

}  // namespace disktest
