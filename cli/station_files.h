// The names of the files the station writes for each disk it tests: from its serial and kernel
// name and the time, safe as file names, never the name of a file already there.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/host/disk_arrivals.h"

namespace disktest::cli {

// "sdb-4C530001231107115343-20270105T021500Z": letters, digits, '.', '_' and '-' only, the serial
// left out where the disk has none; at most StationStemMax characters.
std::string StationFileStem(const linux_host::DiskFacts& disk, std::time_t when);
inline constexpr std::size_t StationStemMax = 96;

// folder/stem + extension, or folder/stem-2 + extension and on, the first that names nothing
// yet in any of the folders (empty: not written) with either extension.
std::string FreeStem(const std::string& stem, const std::filesystem::path& jsonFolder,
                     const std::filesystem::path& pictureFolder);

}  // namespace disktest::cli
