// The files that run the unattended cycle at every boot (a systemd unit) or at every login (an
// XDG autostart entry), made as texts. Whatever a folder is called, it stays one argument and one
// path in them: it never adds a word, a setting or a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace disktest::cli {

// Whether text holds a control character, which the unit file reader would cut.
bool HoldsControl(std::string_view text);

// Why folder cannot stand in the boot files (not absolute, not normalized, a control character,
// not UTF-8), said of what it names, or none when it can.
std::optional<std::string> FolderProblem(std::string_view folder,
                                         std::string_view what = "the folder");

// Whether size is a size text the boot files carry: digits with an optional unit letter k, m, g
// or t at the end, not 0.
bool IsBootSize(std::string_view size);

// The folder as systemd-escape --path writes it: "/media/usb" gives "media-usb", "/" gives "-".
// folder must pass FolderProblem.
std::string EscapePathForUnitName(std::string_view folder);

// The name shared by the unit and the autostart entry of folder, without its ending:
// "disktest-cycle-" and the escaped folder. None when a unit name would be longer than systemd
// allows.
std::optional<std::string> BootFileStem(std::string_view folder);

// One word of a unit's ExecStart= line: bare when it has only plain characters, else in double
// quotes with backslash, quote, "%" and "$" escaped, so systemd passes it on as it is.
std::string QuoteUnitWord(std::string_view word);

// The mount point of the file system that holds folder, after /proc/self/mountinfo's text: the
// longest mount point that is folder or one of its parents. folder must pass FolderProblem.
std::string MountPointOf(std::string_view folder, std::string_view mountInfo);

// Whether a unit's condition can name mountPoint as it stands: a path that passes FolderProblem
// and does not end in a blank or a backslash (the unit file reader would cut or join those).
bool CanNameInCondition(std::string_view mountPoint);

// What a unit hands the power-cut cycle besides its size: the flush interval and the witness,
// each empty when not given. The witness must pass FolderProblem.
struct PowerCutArguments {
  std::string flushEvery;
  std::string witness;  // a journal's path, or tcp:HOST:PORT
  std::string token;    // the token file of a witness over TCP
};

// The service unit that runs "program cycle --size SIZE -C FOLDER" after folder's file system is
// mounted, wanted by multi-user.target. Its output goes to the journal. With a mountPoint other
// than "/", the unit runs only when a file system is mounted there, so a drive that is missing
// at boot never lets the cycle fill the folder's mount point on the root file system instead.
// mountPoint must pass CanNameInCondition. With powerCut, the unit runs the power-cut cycle
// with its arguments instead, needs the witness's mounts too (for a witness over TCP, the
// network and the token's mounts), and a stop by SIGTERM (a shutdown) is no failure of it.
std::string BootUnitText(std::string_view program, std::string_view size, std::string_view folder,
                         std::string_view mountPoint = "/",
                         const std::optional<PowerCutArguments>& powerCut = std::nullopt);

// One argument of a desktop entry's Exec= key, quoted where the entry rules ask for it.
std::string QuoteExecArgument(std::string_view argument);

// The autostart entry that starts "program /SIZE" in folder at login.
std::string AutostartEntryText(std::string_view program, std::string_view size,
                               std::string_view folder);

}  // namespace disktest::cli
