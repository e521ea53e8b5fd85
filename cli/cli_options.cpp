/*
 * Turns the command line into one CliOptions and refuses combinations that no command could carry
 * out, before a test touches anything. The parser hangs nearly all options on the program itself
 * instead of on one command, so it alone would accept an option with a command that has no use for
 * it. The Check functions make up for that: each looks at the filled options and returns the text
 * of the first problem it finds, or none. ParseOptions first derives the command, the target and
 * the folder from what was parsed, since the checks read them, then runs the checks in a fixed
 * order. The first problem goes to stderr and ends the parse with status 2.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>

#include "cli/command_table.h"
#include "cli/metrics_file.h"
#include "cli/report_command.h"
#include "cli/several_targets.h"
#include "cli/station_filter.h"
#include "cli/witness_address.h"
#include "cli/witness_choice.h"
#include "core/command_line_size.h"
#include "core/program_version.h"
#include "core/queue_depth.h"
#include "core/size_text.h"
#include "core/settings_texts.h"
#include "workers/read_write_worker.h"

namespace disktest::cli {
namespace {

// Checks what the window would refuse only at the start of a test, before anything is touched.
std::optional<std::string> CheckSizes(const CliOptions& options) {
  // The block text is cut to SettingsTextMax characters before it is read, so the number in the
  // message below comes from the cut text while the quoted text is the whole one.
  const std::int32_t block = BlockSizeOf(options.block.substr(0, SettingsTextMax));
  if (!BlockSizeAllowed(block)) {
    return "--block \"" + options.block + "\" gives " + std::to_string(block) +
           ": a block size must be from 1 to " + Grouped(BlockSizeMax) + " bytes";
  }
  // A missing --size and one that reads as 0 end in the same refusal. The test for a missing size
  // has to stand first, because the second half dereferences the optional.
  if (options.command == "cycle" &&
      (!options.size || CommandLineSizeArgument(options.size->c_str()) == 0)) {
    return "cycle needs --size with a size that is not 0";
  }
  // The window's box takes no more; a longer name would be cut to another file's.
  if (options.target.size() > TargetPathMax) {
    // The limit itself is still allowed: a target of exactly TargetPathMax characters passes, one
    // character more is refused.
    return "--target is " + std::to_string(options.target.size()) +
           " characters long: a target takes at most " + std::to_string(TargetPathMax);
  }
  return std::nullopt;
}

// Keeps the options that only boot-cycle acts on away from the other commands. Whether --window
// goes together with --power-cut is settled in CheckWitnessOptions.
std::optional<std::string> CheckBootCycleOptions(const CliOptions& options) {
  if (options.command != "boot-cycle" && (options.remove || options.window || options.root)) {
    return "--remove, --window and --root belong to boot-cycle";
  }
  return std::nullopt;
}

// The default target names a disk of the machine: the probe writes only to one named.
std::optional<std::string> CheckProbeOptions(const CliOptions& options) {
  // verify shares --undo and --bad-blocks with probe, so both pass here for it, while --restore
  // stays with probe alone. A verify with --undo but without --read-write gets through this check
  // and is refused by CheckReadWriteOptions.
  const bool verify = options.command == "verify";
  if (options.command != "probe" &&
      (options.restore || (!verify && (options.undo || options.badBlocks)))) {
    return "--undo, --restore and --bad-blocks belong to probe";
  }
  // This asks targetGiven and not whether options.target is empty, because target holds a default
  // when no --target was given.
  if (options.command == "probe" && !options.restore && !options.targetGiven) {
    return "probe needs --target (or --restore)";
  }
  // A restore takes its target from the undo file, so a second target, a new undo file or leave to
  // overwrite would contradict it or have no meaning.
  if (options.restore && (options.targetGiven || options.undo || options.destructive)) {
    return "--restore puts the blocks back on the target its undo file names: it takes no "
           "--target, --undo or --destructive";
  }
  if (options.undo && options.destructive) {
    return "--destructive saves nothing: it takes no --undo";
  }
  return std::nullopt;
}

// The pattern over a whole device destroys what the device held: only when asked for by name.
std::optional<std::string> CheckDeviceOptions(const CliOptions& options) {
  // A write without --target goes over the check file and needs no --destructive; only a write
  // with a target counts as a device write here.
  const bool deviceWrite = options.command == "write" && options.targetGiven;
  // "write --destructive" without a target is refused here, and so is "check --destructive". probe
  // and station pass, as they have rules of their own for the flag in CheckProbeOptions and
  // CheckStationOptions.
  if (options.destructive && !deviceWrite && options.command != "probe" &&
      options.command != "station") {
    return "--destructive belongs to write --target, probe and station";
  }
  if (deviceWrite && !options.destructive) {
    return "write --target overwrites all of " + options.target +
           ", destroying what it holds: add --destructive to go ahead";
  }
  return std::nullopt;
}

// The check that puts back what it overwrites saves each stretch in an undo record first, and a
// stretch is whole blocks. It reads back past the system's cache, which needs whole pages: a
// page just written survives the advice to drop it often enough to pass off a read back.
std::optional<std::string> CheckReadWriteOptions(const CliOptions& options) {
  // True only when all three hold, so the refusal in the next line covers both --read-write on
  // another command and a verify that lacks --target.
  const bool readWrite = options.command == "verify" && options.targetGiven && options.readWrite;
  if (options.readWrite && !readWrite) return "--read-write belongs to verify --target";
  // Only verify needs this test: CheckProbeOptions runs earlier and has already refused --undo on
  // commands other than probe and verify.
  if (options.command == "verify" && options.undo && !readWrite) {
    return "--undo belongs to probe and verify --read-write";
  }
  // Read again here because CheckSizes, which holds the block to its allowed range, runs later. A
  // block of 0 passes both tests below (0 is not above the maximum, and 0 leaves no remainder) and
  // is then refused there.
  const std::int32_t block = BlockSizeOf(options.block.substr(0, SettingsTextMax));
  if (readWrite && block > ReadWriteStretchBytesMax) {
    return "--read-write takes a block of at most " + Grouped(ReadWriteStretchBytesMax) +
           " bytes";
  }
  if (readWrite && block % ReadWriteBlockMultiple != 0) {
    return "--read-write takes a block of whole pages (a multiple of " +
           Grouped(ReadWriteBlockMultiple) + " bytes)";
  }
  return std::nullopt;
}

// A replay reads its records one at a time, as they were recorded.
std::optional<std::string> CheckQueueDepth(const CliOptions& options) {
  constexpr std::array queued{"write", "verify", "check", "cycle", "random", "station"};
  // The elements are C strings, but the command is a std::string, so the comparison goes by
  // content and not by pointer.
  if (options.queueDepth &&
      std::find(queued.begin(), queued.end(), options.command) == queued.end()) {
    return "--queue-depth belongs to write, verify, check, cycle, random and station";
  }
  return std::nullopt;
}

// The flushes and their witness belong to the write and to the power-cut cycle's writes; the
// verify reads the witness back.
std::optional<std::string> CheckWitnessOptions(const CliOptions& options) {
  // From here on cycle means either command, cycle or boot-cycle; both take the power-cut options
  // under the same rules.
  const bool cycle = options.command == "cycle" || options.command == "boot-cycle";
  if (options.powerCut && !cycle) return "--power-cut belongs to cycle and boot-cycle";
  if (options.powerCut && options.window) {
    return "--power-cut belongs to the boot unit, not to --window: the window's cycle ends each "
           "verify with a restart";
  }
  // Without --power-cut a cycle makes no use of a flush interval or a witness, so giving one is
  // refused instead of being silently ignored. The later tests can therefore let a cycle through
  // with a plain !cycle.
  if (cycle && !options.powerCut && (options.flushEvery || options.witness)) {
    return "--flush-every and --witness on " + options.command + " belong to --power-cut";
  }
  if (options.flushEvery && options.command != "write" && !cycle) {
    return "--flush-every belongs to write and cycle --power-cut";
  }
  // Reached only for a write or a power-cut cycle. A text that parses to 0 or less is refused, so
  // an interval of 0 bytes never gets past this point.
  if (options.flushEvery && ParseSizeText(*options.flushEvery) <= 0) {
    return "--flush-every \"" + *options.flushEvery + "\" is no size above 0";
  }
  if (options.witness && options.command != "write" && options.command != "verify" && !cycle) {
    return "--witness belongs to write and verify (and cycle --power-cut)";
  }
  if (options.witness && options.command == "verify" && options.readWrite) {
    return "--witness belongs to a verify that only reads";
  }
  if (options.witness) {
    if (auto problem = WitnessTextProblem(*options.witness)) return problem;
  }
  // This pair works both ways: the first test keeps --listen and --journal off other commands, the
  // second makes witness demand both, as neither has a default.
  if ((options.listen || options.journal) && options.command != "witness") {
    return "--listen and --journal belong to witness";
  }
  if (options.command == "witness" && (!options.listen || !options.journal)) {
    return "witness needs --listen [ADDR:]PORT and --journal DIR";
  }
  // A token has a use only where a peer is talked to over TCP. "write --witness /mnt/b/run.witness
  // --token FILE" is refused, since that witness is a file path; with tcp:HOST:PORT it passes.
  if (options.token && options.command != "witness" &&
      !(options.witness && IsTcpWitness(*options.witness))) {
    return "--token belongs to witness, and to write and verify with --witness tcp:HOST:PORT";
  }
  if (options.listen && !ListenAddress(*options.listen)) {
    return "--listen \"" + *options.listen +
           "\" is no [ADDR:]PORT (an IPv6 address in brackets, a port up to 65535)";
  }
  return std::nullopt;
}

// Lets --metrics through only for commands that TakesMetrics accepts. A restore is refused
// although it runs under probe, because it puts blocks back and tests nothing.
std::optional<std::string> CheckMetricsOptions(const CliOptions& options) {
  if (options.metrics && (!TakesMetrics(options.command) || options.restore)) {
    return "--metrics belongs to write, verify, check, random, replay, cycle and probe";
  }
  return std::nullopt;
}

// The station writes what it finds per disk, into folders; it writes over whole disks only when
// told so by name.
std::optional<std::string> CheckStationOptions(const CliOptions& options) {
  const bool station = options.command == "station";
  if (!station && (options.probe || options.check || !options.matches.empty())) {
    return "--probe, --check and --match belong to station";
  }
  // The rules below are for station alone; the test above has already dealt with its options on
  // other commands.
  if (!station) return std::nullopt;
  // Comparing the two flags catches both mistakes at once: neither given (false and false) and
  // both given (true and true). Past this line exactly one of them is set.
  if (options.probe == options.check) return "station needs one of --probe and --check";
  if (options.directories.size() > 1) {
    return "station keeps its undo files in one folder: it takes one -C";
  }
  // --probe needs no such consent, because it puts the blocks back.
  if (options.check && !options.destructive) {
    return "station --check overwrites all of every disk it tests, destroying what it holds: "
           "add --destructive to go ahead";
  }
  if (options.json || options.report) {
    return "station writes one summary and one picture per disk: give --json-dir and "
           "--report-dir instead of --json and --report";
  }
  for (const std::string& text : options.matches) {
    // The parsed match is thrown away; this only finds texts that do not parse, so that a mistyped
    // filter is reported before station starts. The string alternative of the result is the error
    // text.
    if (const auto parsed = ParseDiskMatch(text); std::holds_alternative<std::string>(parsed)) {
      return std::get<std::string>(parsed);
    }
  }
  return std::nullopt;
}

}  // namespace

// Returns the options with status 0, or no options with the status the program should exit with.
// That status is also 0 after --help or --version, so a caller has to look at whether options are
// there and not at the status.
ParsedOptions ParseOptions(int argc, const char* const* argv) {
  // The parser keeps references to these members and writes into them during the parse, so options
  // must outlive app.
  CliOptions options;
  CLI::App app{"disktest-cli: the disktest storage tests without a window", "disktest-cli"};
  // Exactly one command is needed; without one, or with two, the parse fails.
  app.require_subcommand(1);
  // Lets an option that stands after the command name reach the program's own options: in "write
  // --block 4K", write has no --block, so the parser looks for it here.
  app.fallthrough();
  for (const CommandEntry& command : Commands()) {
    app.add_subcommand(std::string(command.name), std::string(command.help))->fallthrough();
  }
  app.add_option("--block", options.block, "block size, default 64K");
  app.add_option("--increment", options.increment, "value increment, default 1");
  app.add_option("--request", options.request, "random request size, default 8M");
  // Each --target takes a single value, so two targets need the option twice: "--target A --target
  // B". The order is kept, and the first one becomes options.target.
  app.add_option("--target", options.targets,
                 "target, default \\\\.\\PHYSICALDRIVE2; write and verify: the block device "
                 "the pattern goes over instead of the check file; given again, one more target "
                 "tested side by side; station: only the disks it names")
      ->allow_extra_args(false);
  app.add_flag("--destructive", options.destructive,
               "write: overwrite all of the --target device, destroying what it holds; probe: "
               "overwrite the blocks it tests without saving them first");
  app.add_option("--size", options.size,
                 "the size the window program takes on its command line, read as it reads it "
                 "(\"/4G\" is 4 GiB): unattended mode");
  app.add_flag("--unbuffered", options.unbuffered, "read and write without the system cache");
  app.add_flag("--write-through", options.writeThrough, "write through the cache");
  app.add_flag("--random-access", options.randomAccess, "random-access hint");
  app.add_option("--seconds", options.seconds, "press Stop after N seconds; 0: no stop");
  // The parser itself enforces the range, so a depth of 0 fails the parse before CheckQueueDepth
  // sees it.
  app.add_option("--queue-depth", options.queueDepth,
                 "blocks in flight of an unbuffered write or verify (default " +
                     std::to_string(DefaultQueueDepth) + "; 1: one at a time) or of a random "
                     "read (default 1)")
      ->check(CLI::Range(1, static_cast<int>(QueueDepthMax)));
  app.add_flag("--no-restart", options.noRestart,
               "the restart step decides as usual, says what it decided, restarts nothing");
  app.add_flag("--json", options.json, "a JSON summary on stdout at the end");
  // get_subcommand throws when the name is unknown, and this stands outside the try below, so the
  // command table must keep an entry named "report". What is added to it belongs to that command
  // alone; its required runs are asked for only when report is the command.
  CLI::App* report = app.get_subcommand("report");
  report->add_option("runs", options.runFiles, "the runs' JSON summaries")->required();
  report->add_option("--out", options.out, "the picture: a name ending in .svg or .png");
  report->add_option("--table", options.table,
                     "a table of the runs, one line each: name, test, exit status, verdict and "
                     "bytes checked and lost")
      ->type_name("FILE");
  // One value per --label matters here because the runs are positional: in "report --label A
  // run.json", a label that took more values would swallow run.json.
  report->add_option("--label", options.labels,
                     "what the picture and the table call the next run, e.g. HOST:TARGET; once "
                     "for every run or not at all")
      ->type_name("TEXT")
      ->allow_extra_args(false);
  app.add_option("--report", options.report,
                 "draw the run's picture (.svg or .png) at its end, as report does");
  app.add_option("--picture-size", options.pictureSize, "the picture's size, default 1200x750")
      ->type_name("WIDTHxHEIGHT");
  app.add_option("-C", options.directories,
                 "run in DIR (where the check file and the trace log are); given again, write, "
                 "verify and check test each DIR side by side")
      ->type_name("DIR")
      ->allow_extra_args(false);
  app.add_option("--json-dir", options.jsonDir,
                 "several targets: each target's JSON summary in DIR, named after the target; "
                 "station: each disk's, named after its name, serial and the time")
      ->type_name("DIR");
  app.add_option("--report-dir", options.reportDir,
                 "several targets: each target's picture (.svg) in DIR, named after the target; "
                 "station: each disk's, named as its summary")
      ->type_name("DIR");
  app.add_flag("--read-write", options.readWrite,
               "verify --target: check the device without losing its data: stretch by stretch, "
               "save it to the undo file, write the pattern, read it back and put it back");
  app.add_option("--undo", options.undo,
                 "probe, verify --read-write: the undo file that saves each block before it is "
                 "overwritten, default probe-undo-NAME.bin (verify-undo-NAME.bin) in the current "
                 "folder")
      ->type_name("PATH");
  app.add_option("--restore", options.restore,
                 "probe: put back every block that an interrupted probe saved in the undo file")
      ->type_name("PATH");
  app.add_option("--bad-blocks", options.badBlocks,
                 "probe, verify: write the numbers of the bad blocks found, one a line, as "
                 "mke2fs -l reads them")
      ->type_name("FILE");
  // The upper bound is 1 shifted left by 30, which is 1,073,741,824 bytes or 1 GiB.
  app.add_option("--bad-block-size", options.badBlockSize,
                 "the size in bytes of the blocks that --bad-blocks counts, default 4096")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 30));
  app.add_option("--flush-every", options.flushEvery,
                 "write, cycle --power-cut: flush the data to the medium after every SIZE bytes "
                 "(and at the end); each flush that returns acknowledges everything before it")
      ->type_name("SIZE");
  app.add_option("--witness", options.witness,
                 "write: record each acknowledgment in a new journal at PATH, on another medium, "
                 "or at disktest-cli witness on another machine (tcp:HOST:PORT); verify: tell "
                 "the data lost before the last acknowledgment from that in flight; "
                 "cycle --power-cut: both")
      ->type_name("PATH|tcp:HOST:PORT");
  app.add_flag("--power-cut", options.powerCut,
               "cycle, boot-cycle: verify the check file left by the last boot, then write it with "
               "flushes (default every 64M) again and again until the power is cut; never "
               "restarts");
  app.add_option("--listen", options.listen,
                 "witness: listen for writers and verifies at ADDR (default: every address) "
                 "and PORT")
      ->type_name("[ADDR:]PORT");
  app.add_option("--journal", options.journal,
                 "witness: keep a journal per writer's run in DIR, named RUNID.witness")
      ->type_name("DIR");
  app.add_option("--token", options.token,
                 "witness, and write and verify with --witness tcp:...: serve or talk to only a "
                 "peer that proves it knows the token in FILE (a file of this user alone, "
                 "mode 0600, 16 to 4096 bytes; it never crosses the network)")
      ->type_name("FILE");
  app.add_option("--metrics", options.metrics,
                 "write the test's results at its end in the Prometheus text format, for "
                 "node_exporter's textfile collector")
      ->type_name("FILE");
  app.add_flag("--probe", options.probe, "station: probe each disk put in, putting its blocks back");
  app.add_flag("--check", options.check,
               "station: write the pattern over all of each disk put in and verify it (needs "
               "--destructive)");
  app.add_option("--match", options.matches,
                 "station: test only disks that match: name=, file= (a loop device's image), "
                 "vendor=, model=, serial= with a * ? glob, or size=LOW-HIGH; repeatable, all "
                 "must hold; name= and file= also admit a disk that is not removable")
      ->type_name("KEY=PATTERN")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--remove", options.remove, "boot-cycle: take the setup of the folder away again");
  app.add_flag("--window", options.window,
               "boot-cycle: start the window program at login instead of the cycle at boot");
  app.add_option("--root", options.root,
                 "boot-cycle: write the files under DIR instead of / and enable nothing there "
                 "with systemctl (for tests and image builders)")
      ->type_name("DIR");
  app.set_version_flag("--version", "disktest-cli " + std::string(ProgramVersion),
                       "the program's version");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive here too, as the parser throws for them as well. exit prints the
    // text or the error and gives 0 for those two, another number for a real error.
    const int status = app.exit(error);
    // The parser's own error numbers are folded into 2, the status of a refused combination: a
    // value out of range, 105 in CLI11, comes back as 2.
    return {std::nullopt, status == 0 ? 0 : 2};
  }
  // The loop runs once, since the parse succeeds only with exactly one command.
  for (const CLI::App* sub : app.get_subcommands()) options.command = sub->get_name();
  // These derived fields must be set before the checks, which read targetGiven and target. When no
  // --target or -C was given, target and directory keep their defaults.
  options.targetGiven = !options.targets.empty();
  if (options.targetGiven) options.target = options.targets.front();
  if (!options.directories.empty()) options.directory = options.directories.front();
  // Each check runs only while no problem was found, so the user sees one message, the earliest.
  // The order counts: CheckReadWriteOptions relies on CheckProbeOptions having run, and leaves odd
  // block sizes to CheckSizes.
  std::optional<std::string> problem = CheckBootCycleOptions(options);
  if (!problem) problem = CheckDeviceOptions(options);
  if (!problem) problem = CheckQueueDepth(options);
  if (!problem) problem = CheckProbeOptions(options);
  if (!problem) problem = CheckReadWriteOptions(options);
  if (!problem) problem = CheckWitnessOptions(options);
  if (!problem) problem = CheckMetricsOptions(options);
  if (!problem) problem = CheckStationOptions(options);
  if (!problem) problem = CheckSizes(options);
  if (!problem) problem = PictureOptionsProblem(options);
  if (!problem) problem = SeveralTargetsProblem(options);
  if (problem) {
    std::cerr << "disktest-cli: " << *problem << "\n";
    return {std::nullopt, 2};
  }
  return {options, 0};
}

}  // namespace disktest::cli
