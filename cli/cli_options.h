// disktest-cli's command and options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace disktest::cli {

struct CliOptions {
  std::string command;
  std::string block = "64K";
  std::string increment = "1";
  std::string request = "8M";
  std::string target = "\\\\.\\PHYSICALDRIVE2";
  bool targetGiven = false;              // write and verify: the pattern goes over the target;
                                         // probe: a target was named
  bool destructive = false;              // write: may overwrite the whole target device; probe:
                                         // saves nothing before overwriting
  std::optional<std::string> size;
  bool unbuffered = false;
  bool writeThrough = false;
  bool randomAccess = false;
  std::optional<unsigned> seconds;
  std::optional<unsigned> queueDepth;    // blocks in flight of unbuffered I/O
  bool noRestart = false;
  bool json = false;
  std::optional<std::string> directory;  // the first -C
  std::vector<std::string> directories;  // every -C, in order
  std::vector<std::string> targets;      // every --target, in order
  std::optional<std::string> jsonDir;    // several targets, station: one JSON summary each in DIR
  std::optional<std::string> reportDir;  // several targets, station: one picture each in DIR
  bool remove = false;                   // boot-cycle: take the setup away again
  bool window = false;                   // boot-cycle: the window at login, not the unit at boot
  std::optional<std::string> root;       // boot-cycle: the folder that stands for /
  std::vector<std::string> runFiles;          // report: the runs' JSON summaries
  std::optional<std::string> out;             // report: the picture to write
  std::optional<std::string> table;           // report: the table of the runs to write
  std::vector<std::string> labels;            // report: what to call each run, in order
  std::optional<std::string> report;          // the picture of this run, at its end
  std::optional<std::string> pictureSize;     // WIDTHxHEIGHT of either picture
  bool readWrite = false;                     // verify --target: save, write, read back and put
                                              // back each stretch
  std::optional<std::string> undo;            // probe, verify --read-write: the undo file
  std::optional<std::string> restore;         // probe: put back the blocks of this undo file
  std::optional<std::string> badBlocks;       // probe, verify: the list of bad blocks to write
  std::int64_t badBlockSize = 4096;           // the unit of its numbers, in bytes
  std::optional<std::string> flushEvery;      // write: flush after every so many bytes
  std::optional<std::string> witness;         // write, verify, cycle --power-cut: the witness
                                              // journal, or tcp:HOST:PORT
  bool powerCut = false;                      // cycle, boot-cycle: write with flushes until the
                                              // power is cut, never restart
  std::optional<std::string> listen;          // witness: [ADDR:]PORT to listen at
  std::optional<std::string> journal;         // witness: the folder of the journals kept
  std::optional<std::string> token;           // witness, and write and verify over TCP
  std::optional<std::string> metrics;         // the test's results for Prometheus, at its end
  bool probe = false;                         // station: probe each disk
  bool check = false;                         // station: write and verify all of each disk
  std::vector<std::string> matches;           // station: KEY=PATTERN, all must hold
};

struct ParsedOptions {
  std::optional<CliOptions> options;  // none: leave with exitStatus
  int exitStatus = 0;
};

// Reads the command line; on --help prints the usage and on --version the version (status 0),
// on bad usage says what is wrong on stderr (status 2).
ParsedOptions ParseOptions(int argc, const char* const* argv);

}  // namespace disktest::cli
