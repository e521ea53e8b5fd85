#include "cli/boot_cycle_command.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "cli/boot_files.h"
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

// Replaces file with text in one step, readable by everyone, so a boot never reads half a file.
bool WriteReplacing(const fs::path& file, const std::string& text, std::ostream& err) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  const fs::path staged = file.string() + ".new";
  {
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      err << "disktest-cli: cannot write " << staged.string() << "\n";
      fs::remove(staged, error);
      return false;
    }
  }
  fs::permissions(staged,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read,
                  error);
  if (!error) fs::rename(staged, file, error);
  if (error) {
    err << "disktest-cli: cannot write " << file.string() << ": " << error.message() << "\n";
    fs::remove(staged, error);
    return false;
  }
  return true;
}

// Removes file if it is there (a link itself, not what it points to). False on a failure.
bool RemoveIfThere(const fs::path& file, bool& removed, std::ostream& out, std::ostream& err) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(file, error)) && !fs::exists(file, error)) return true;
  if (!fs::remove(file, error) || error) {
    err << "disktest-cli: cannot remove " << file.string() << ": " << error.message() << "\n";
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
        unit_(root_ / unitFolder / unitName_),
        wants_(root_ / wantsFolder / unitName_),
        autostart_(root_ / autostartFolder / (stem + ".desktop")) {}

  int SetUpUnit(const std::string& size, std::ostream& out, std::ostream& err) const {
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
    if (!WriteReplacing(unit_, BootUnitText(program, size, folder_, mountPoint), err)) return 1;
    out << "boot-cycle: wrote " << unit_.string() << "\n";
    if (useSystemctl_) {
      if (linux_host::RunProgram({"systemctl", "enable", unitName_}) != 0) {
        err << "disktest-cli: systemctl enable " << unitName_ << " failed\n";
        return 1;
      }
    } else {
      std::error_code error;
      fs::create_directories(wants_.parent_path(), error);
      fs::remove(wants_, error);
      fs::create_symlink(fs::path("/") / unitFolder / unitName_, wants_, error);
      if (error) {
        err << "disktest-cli: cannot link " << wants_.string() << ": " << error.message() << "\n";
        return 1;
      }
    }
    out << "boot-cycle: enabled " << unitName_ << ": at every boot, once " << folder_
        << " is mounted, it runs the cycle with size " << size << "; journalctl -u " << unitName_
        << " shows what it found\n";
    if (mountPoint != "/") {
      out << "boot-cycle: the unit runs only while a file system is mounted at " << mountPoint
          << "\n";
    }
    return 0;
  }

  int SetUpAutostart(const std::string& size, std::ostream& out, std::ostream& err) const {
    const std::string program = WindowProgram(linux_host::OwnProgramPath());
    if (!WriteReplacing(autostart_, AutostartEntryText(program, size, folder_), err)) return 1;
    out << "boot-cycle: wrote " << autostart_.string() << ": at every login the window runs "
        << program << " /" << size << " in " << folder_ << "\n";
    return 0;
  }

  int Remove(std::ostream& out, std::ostream& err) const {
    bool removed = false;
    bool failed = false;
    std::error_code error;
    if (useSystemctl_ && fs::exists(unit_, error) &&
        linux_host::RunProgram({"systemctl", "disable", unitName_}) != 0) {
      err << "disktest-cli: systemctl disable " << unitName_ << " failed\n";
      failed = true;
    }
    for (const fs::path& file : {wants_, unit_, autostart_}) {
      if (!RemoveIfThere(file, removed, out, err)) failed = true;
    }
    if (!removed && !failed) out << "boot-cycle: nothing was set up for " << folder_ << "\n";
    return failed ? 1 : 0;
  }

 private:
  fs::path root_;
  bool useSystemctl_;
  std::string folder_;
  std::string unitName_;
  fs::path unit_;
  fs::path wants_;
  fs::path autostart_;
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
  return options.window ? files.SetUpAutostart(*options.size, out, err)
                        : files.SetUpUnit(*options.size, out, err);
}

}  // namespace disktest::cli
