#include "cli/boot_cycle_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "cli/boot_files.h"
#include "cli/witness_address.h"
#include "platform/host/file_system_of.h"
#include "platform/host/held_folder.h"
#include "platform/host/program_run.h"

namespace disktest::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view unitFolder = "etc/systemd/system";
constexpr std::string_view wantsFolder = "etc/systemd/system/multi-user.target.wants";
constexpr std::string_view autostartFolder = "etc/xdg/autostart";

struct Usage {
  std::optional<std::string> folder;
  std::string problem;
};

// The folder the boot files name. Under a root it is a path of that system, taken as written;
// on this machine it is the real folder, links resolved, so the unit waits for the right mount.
Usage FolderFor(const CliOptions& options) {
  std::error_code error;
  fs::path folder;
  if (options.root) {
    if (options.root->empty()) {
      return {std::nullopt, "boot-cycle --root needs a folder, not an empty name"};
    }
    if (!options.directory || !fs::path(*options.directory).is_absolute()) {
      return {std::nullopt, "boot-cycle with --root needs -C with an absolute folder"};
    }
    folder = fs::path(*options.directory).lexically_normal();
  } else {
    const fs::path given = fs::absolute(options.directory.value_or("."), error);
    if (!error) folder = fs::weakly_canonical(given, error);
    if (error) return {std::nullopt, "cannot find the folder: " + error.message()};
    if (!options.remove && !fs::is_directory(folder, error)) {
      return {std::nullopt, folder.string() + " is not a folder"};
    }
  }
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (const auto problem = FolderProblem(text)) return {std::nullopt, *problem + ": " + text};
  return {text, {}};
}

using linux_host::EntryKind;
using linux_host::FolderOpening;
using linux_host::HeldFolder;

// Why a step on the way to a file failed, in words: a link or a file where a folder should be
// is named as such, the system's reason otherwise.
std::string StepProblem(int error) {
  if (error == ELOOP || error == ENOTDIR) {
    return "a link or a file stands where a folder should be (links are not followed here)";
  }
  return std::strerror(error);
}

// The folder of a boot file under the root, reached without following any link below the root.
// With make, missing folders are made. Says on err why not.
std::optional<HeldFolder> FolderUnder(const fs::path& root, std::string_view folder, bool make,
                                      std::ostream& err) {
  // The root itself is the caller's to name, links and all; a missing one is made as before.
  std::error_code ignored;
  if (make) fs::create_directories(root, ignored);
  FolderOpening opened = HeldFolder::Open(root);
  if (std::holds_alternative<HeldFolder>(opened)) {
    opened = std::get<HeldFolder>(opened).Beneath(folder, make);
  }
  if (const int* error = std::get_if<int>(&opened)) {
    err << "disktest-cli: cannot open " << (root / folder).string() << ": " << StepProblem(*error)
        << "\n";
    return std::nullopt;
  }
  return std::move(std::get<HeldFolder>(opened));
}

// Replaces the file name in folder (under the root) with text in one step, readable by
// everyone, so a boot never reads half a file.
bool WriteReplacing(const fs::path& root, std::string_view folder, const std::string& name,
                    const std::string& text, std::ostream& err) {
  const std::optional<HeldFolder> held = FolderUnder(root, folder, true, err);
  if (!held) return false;
  if (const auto failure = held->Replace(name, text, {0644, true})) {
    err << "disktest-cli: cannot write " << (root / folder / name).string() << ": "
        << linux_host::DescribeFailure(*failure) << "\n";
    return false;
  }
  return true;
}

// Removes name in folder (under the root) if it is there (a link itself, not what it points
// to). False on a failure.
bool RemoveIfThere(const fs::path& root, std::string_view folder, const std::string& name,
                   bool& removed, std::ostream& out, std::ostream& err) {
  const fs::path file = root / folder / name;
  FolderOpening opened = HeldFolder::Open(root);
  if (std::holds_alternative<HeldFolder>(opened)) {
    opened = std::get<HeldFolder>(opened).Beneath(folder, false);
  }
  if (const int* error = std::get_if<int>(&opened)) {
    if (*error == ENOENT) return true;
    err << "disktest-cli: cannot remove " << file.string() << ": " << StepProblem(*error) << "\n";
    return false;
  }
  const HeldFolder& held = std::get<HeldFolder>(opened);
  const auto entry = held.Entry(name);
  const auto* kind = std::get_if<EntryKind>(&entry);
  if (kind != nullptr && *kind == EntryKind::Nothing) return true;
  const int error = std::holds_alternative<int>(entry) ? std::get<int>(entry) : held.Remove(name);
  if (error != 0) {
    err << "disktest-cli: cannot remove " << file.string() << ": " << std::strerror(error) << "\n";
    return false;
  }
  out << "boot-cycle: removed " << file.string() << "\n";
  removed = true;
  return true;
}

// The mount point of the file system that holds folder on this machine.
std::string MountPointHere(const std::string& folder) {
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  const std::string mountInfo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return MountPointOf(folder, mountInfo);
}

// Why path, given as option, cannot stand in a unit: the folder's rules, said of what it names.
std::optional<std::string> FilePathProblem(const std::string& option, const std::string& what,
                                           const std::string& path) {
  const auto problem = FolderProblem(path, what);
  if (!problem) return std::nullopt;
  return option + ": " + *problem + ": " + path;
}

// Why witness cannot stand beside folder in the power-cut unit, or none. Under a root both are
// the other system's paths, compared where they are found under it.
std::optional<std::string> WitnessProblem(const CliOptions& options, const std::string& folder,
                                          const std::string& witness) {
  if (IsTcpWitness(witness)) {
    // Another machine's: its address stays one word of the unit's line, as any text does; only
    // what the unit file reader would cut is refused.
    if (HoldsControl(witness)) return "--witness " + witness + " holds a control character";
    return std::nullopt;
  }
  if (auto problem = FilePathProblem("--witness", "the witness", witness)) return problem;
  const fs::path path(witness);
  if (!path.has_filename()) return "--witness needs the path of a file, not " + witness;
  const fs::path root = options.root.value_or("/");
  const auto folderHolder = linux_host::FileSystemOf(root / fs::path(folder).relative_path());
  const auto witnessHolder =
      linux_host::FileSystemOf(root / path.parent_path().relative_path());
  if (!options.root && !witnessHolder) {
    return "the witness's folder " + path.parent_path().string() +
           " cannot be reached: it must be there, mounted, to tell its file system from the "
           "folder's";
  }
  if (folderHolder && witnessHolder && *folderHolder == *witnessHolder) {
    const std::string mounted = options.root ? "" : " (mounted at " + MountPointHere(folder) + ")";
    return "the witness " + witness + " is on the file system of " + folder + mounted +
           ": a cut that loses the medium's data would take its record with it, so a witness "
           "there proves nothing; put it on another medium";
  }
  return std::nullopt;
}

// The window program beside this one, or its bare name, looked up on PATH at login.
std::string WindowProgram(const std::string& ownPath) {
  std::error_code error;
  const fs::path beside = fs::path(ownPath).parent_path() / "disktest";
  return !ownPath.empty() && fs::is_regular_file(beside, error) ? beside.string() : "disktest";
}

class BootFiles {
 public:
  BootFiles(const CliOptions& options, std::string folder, const std::string& stem)
      : root_(options.root.value_or("/")),
        useSystemctl_(!options.root),
        folder_(std::move(folder)),
        unitName_(stem + ".service"),
        autostartName_(stem + ".desktop") {}

  int SetUpUnit(const std::string& size, const std::optional<PowerCutArguments>& powerCut,
                std::ostream& out, std::ostream& err) const {
    const std::string program = linux_host::OwnProgramPath();
    if (program.empty()) {
      err << "disktest-cli: cannot find the path of this program\n";
      return 1;
    }
    // Under a root the folder is another system's: which file system holds it is unknown here.
    const std::string mountPoint = useSystemctl_ ? MountPointHere(folder_) : "/";
    if (!CanNameInCondition(mountPoint)) {
      err << "disktest-cli: the folder's file system is mounted at a path that a unit cannot "
             "name: "
          << mountPoint << "\n";
      return 2;
    }
    if (!WriteReplacing(root_, unitFolder, unitName_,
                        BootUnitText(program, size, folder_, mountPoint, powerCut), err)) {
      return 1;
    }
    out << "boot-cycle: wrote " << (root_ / unitFolder / unitName_).string() << "\n";
    if (useSystemctl_) {
      if (linux_host::RunProgram({"systemctl", "enable", unitName_}) != 0) {
        err << "disktest-cli: systemctl enable " << unitName_ << " failed\n";
        return 1;
      }
    } else if (!LinkWanted(err)) {
      return 1;
    }
    out << "boot-cycle: enabled " << unitName_ << ": at every boot, once " << folder_
        << " is mounted, it runs the " << (powerCut ? "power-cut cycle" : "cycle") << " with size "
        << size << "; journalctl -u " << unitName_
        << " shows what it found\n";
    if (mountPoint != "/") {
      out << "boot-cycle: the unit runs only while a file system is mounted at " << mountPoint
          << "\n";
    }
    return 0;
  }

  int SetUpAutostart(const std::string& size, std::ostream& out, std::ostream& err) const {
    const std::string program = WindowProgram(linux_host::OwnProgramPath());
    if (!WriteReplacing(root_, autostartFolder, autostartName_,
                        AutostartEntryText(program, size, folder_), err)) {
      return 1;
    }
    out << "boot-cycle: wrote " << (root_ / autostartFolder / autostartName_).string()
        << ": at every login the window runs "
        << program << " /" << size << " in " << folder_ << "\n";
    return 0;
  }

  int Remove(std::ostream& out, std::ostream& err) const {
    bool removed = false;
    bool failed = false;
    if (useSystemctl_ && UnitIsThere() &&
        linux_host::RunProgram({"systemctl", "disable", unitName_}) != 0) {
      err << "disktest-cli: systemctl disable " << unitName_ << " failed\n";
      failed = true;
    }
    const std::pair<std::string_view, const std::string*> files[] = {
        {wantsFolder, &unitName_}, {unitFolder, &unitName_}, {autostartFolder, &autostartName_}};
    for (const auto& [folder, name] : files) {
      if (!RemoveIfThere(root_, folder, *name, removed, out, err)) failed = true;
    }
    if (!removed && !failed) out << "boot-cycle: nothing was set up for " << folder_ << "\n";
    return failed ? 1 : 0;
  }

 private:
  // The link that enables the unit under the root, as systemctl would make it there.
  bool LinkWanted(std::ostream& err) const {
    const std::optional<HeldFolder> wants = FolderUnder(root_, wantsFolder, true, err);
    if (!wants) return false;
    const auto entry = wants->Entry(unitName_);
    int error = std::holds_alternative<int>(entry) ? std::get<int>(entry) : 0;
    if (error == 0 && std::get<EntryKind>(entry) != EntryKind::Nothing) {
      error = wants->Remove(unitName_);
    }
    if (error == 0) {
      error = wants->MakeLink((fs::path("/") / unitFolder / unitName_).string(), unitName_);
    }
    if (error != 0) {
      err << "disktest-cli: cannot link " << (root_ / wantsFolder / unitName_).string() << ": "
          << std::strerror(error) << "\n";
      return false;
    }
    return true;
  }

  bool UnitIsThere() const {
    std::ostringstream ignored;
    const std::optional<HeldFolder> units = FolderUnder(root_, unitFolder, false, ignored);
    if (!units) return false;
    const auto entry = units->Entry(unitName_);
    return !std::holds_alternative<EntryKind>(entry) ||
           std::get<EntryKind>(entry) != EntryKind::Nothing;
  }

  fs::path root_;
  bool useSystemctl_;
  std::string folder_;
  std::string unitName_;
  std::string autostartName_;
};

}  // namespace

int RunBootCycleCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
  const Usage usage = FolderFor(options);
  if (!usage.folder) {
    err << "disktest-cli: " << usage.problem << "\n";
    return 2;
  }
  const std::optional<std::string> stem = BootFileStem(*usage.folder);
  if (!stem) {
    err << "disktest-cli: the folder's path is too long for a unit name: " << *usage.folder << "\n";
    return 2;
  }
  const BootFiles files(options, *usage.folder, *stem);
  if (options.remove) return files.Remove(out, err);
  if (!options.size || !IsBootSize(*options.size)) {
    err << "disktest-cli: boot-cycle needs --size with digits and an optional unit letter k, m, "
           "g or t, not 0\n";
    return 2;
  }
  if (options.flushEvery && !IsBootSize(*options.flushEvery)) {
    err << "disktest-cli: boot-cycle needs --flush-every with digits and an optional unit letter "
           "k, m, g or t, not 0\n";
    return 2;
  }
  if (options.window) return files.SetUpAutostart(*options.size, out, err);
  std::optional<PowerCutArguments> powerCut;
  if (options.powerCut) {
    powerCut = PowerCutArguments{options.flushEvery.value_or(""), options.witness.value_or(""),
                                 options.token.value_or("")};
    if (options.witness) {
      if (const auto problem = WitnessProblem(options, *usage.folder, *options.witness)) {
        err << "disktest-cli: " << *problem << "\n";
        return 2;
      }
    }
    if (options.token) {
      if (const auto problem = FilePathProblem("--token", "the token", *options.token)) {
        err << "disktest-cli: " << *problem << "\n";
        return 2;
      }
    }
  }
  return files.SetUpUnit(*options.size, powerCut, out, err);
}

}  // namespace disktest::cli
