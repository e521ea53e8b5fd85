/*
 * Checks a folder, size and paths, and turns them into the text of a systemd unit or a desktop
 * autostart entry, working on strings alone: the mount table comes in as text and the results go
 * back to be written elsewhere. The checks come first, because the two text builders escape what
 * they are given but do not refuse anything. BootFileStem gives the name shared by both kinds of
 * file, and MountPointOf supplies the mount point that BootUnitText puts into its condition. Each
 * target syntax has its own escaping helper, and they are not interchangeable.
 */
#include "cli/boot_files.h"

#include "cli/utf8_text.h"
#include "cli/witness_address.h"

namespace disktest::cli {
namespace {

// systemd refuses longer unit names (UNIT_NAME_MAX less its final zero).
constexpr std::size_t longestUnitName = 255;
constexpr std::string_view unitEnding = ".service";
constexpr std::string_view stemStart = "disktest-cycle-";

// Plain ASCII ranges, so the answer does not depend on the locale and the bytes of a UTF-8 letter
// do not count as letters.
bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsOctal(std::string_view digits) {
  for (const char c : digits) {
    if (c < '0' || c > '7') return false;
  }
  return true;
}

// Characters a unit word or a desktop Exec argument may carry without quotes.
bool IsPlainWordCharacter(char c) {
  // Blank, quotes, backslash, % and $ are absent from this list, so a word with one of them takes
  // the quoting path, where it is escaped.
  return IsAsciiLetterOrDigit(c) || std::string_view("/_.,:+=@-").find(c) != std::string_view::npos;
}

bool IsPlainWord(std::string_view word) {
  // An empty word needs its quotes: written bare it would vanish from the line and shift the
  // arguments after it.
  if (word.empty()) return false;
  for (const char c : word) {
    if (!IsPlainWordCharacter(c)) return false;
  }
  return true;
}

// A word in double quotes for a unit file. Backslash and quote are escaped for the unquoting,
// "%" doubled for the specifiers, "$" doubled where the setting expands variables.
std::string QuoteForUnit(std::string_view word, bool expandsVariables) {
  if (IsPlainWord(word)) return std::string(word);
  std::string quoted = "\"";
  for (const char c : word) {
    // With variables expanded, /mnt/a $b% becomes "/mnt/a $$b%%"; without, the $ stays single.
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%') quoted += '%';
    if (c == '$' && expandsVariables) quoted += '$';
    quoted += c;
  }
  return quoted + '"';
}

// A value of type string in a desktop entry: a backslash is written twice.
std::string DesktopString(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Text for a unit's Description=, which knows specifiers but no quotes.
std::string UnitDescriptionText(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escaped;
}

// The mount point of one line of /proc/self/mountinfo: its fifth field, where blanks, tabs,
// newlines and backslashes stand as \ooo.
std::string MountPointField(std::string_view line) {
  // Skips four blank-separated fields. A line with fewer than five leaves an empty field, which
  // MountPointOf passes over.
  for (int field = 0; field < 4 && !line.empty(); ++field) {
    const std::size_t blank = line.find(' ');
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  }
  const std::string_view escaped = line.substr(0, line.find(' '));
  std::string point;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    // Decodes only when three octal digits follow within the field: \040 gives 0, 4 and 0, so 4 <<
    // 3 = 32, a blank. Any other backslash is kept as it stands.
    if (escaped[i] == '\\' && i + 3 < escaped.size() && IsOctal(escaped.substr(i + 1, 3))) {
      point += static_cast<char>(((escaped[i + 1] - '0') << 6) | ((escaped[i + 2] - '0') << 3) |
                                 (escaped[i + 3] - '0'));
      i += 3;
    } else {
      point += escaped[i];
    }
  }
  return point;
}

}  // namespace

bool HoldsControl(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

std::optional<std::string> FolderProblem(std::string_view folder, std::string_view what) {
  const std::string subject(what);
  if (folder.empty() || folder.front() != '/') return subject + " is not an absolute path";
  if (HoldsControl(folder)) return subject + "'s name holds a control character";
  if (!IsUtf8(folder)) return subject + "'s name is not UTF-8";
  if (folder.size() > 1 && folder.back() == '/') return subject + "'s path ends in /";
  std::string_view rest = folder.substr(1);
  // The root alone has no parts to check and skips the loop. In /a//b the part after a is empty,
  // so the path is refused; the last part has no slash after it and ends the loop.
  while (folder.size() > 1) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") {
      return subject + "'s path has an empty, . or .. part";
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return std::nullopt;
}

bool IsBootSize(std::string_view size) {
  if (size.empty()) return false;
  const char last = size.back();
  // At most one unit letter is taken off: 64k leaves 64 and passes, while k alone leaves nothing
  // and 0k has no digit other than 0, so both fail.
  if (std::string_view("kKmMgGtT").find(last) != std::string_view::npos) size.remove_suffix(1);
  if (size.empty()) return false;
  bool nonZero = false;
  for (const char c : size) {
    if (c < '0' || c > '9') return false;
    nonZero = nonZero || c != '0';
  }
  return nonZero;
}

std::string EscapePathForUnitName(std::string_view folder) {
  // The folder must be absolute, since the first character is dropped unseen. The root would leave
  // an empty name and gets "-" instead.
  if (folder == "/") return "-";
  folder.remove_prefix(1);
  std::string escaped;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const char c = folder[i];
    const bool leadingDot = i == 0 && c == '.';
    if (c == '/') {
      escaped += '-';
    } else if (!leadingDot && (IsAsciiLetterOrDigit(c) || c == ':' || c == '_' || c == '.')) {
      escaped += c;
    } else {
      // A "-" in the folder is escaped too, because a bare one stands for a slash: /mnt/my-disk
      // becomes mnt-my\x2ddisk, distinct from /mnt/my/disk, which is mnt-my-disk.
      constexpr std::string_view hex = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      escaped += "\\x";
      escaped += hex[byte >> 4];
      escaped += hex[byte & 0x0f];
    }
  }
  return escaped;
}

std::optional<std::string> BootFileStem(std::string_view folder) {
  std::string stem = std::string(stemStart) + EscapePathForUnitName(folder);
  // With 15 characters of start and 8 of ending, 232 remain for the escaped folder, where an
  // escaped byte takes four.
  if (stem.size() + unitEnding.size() > longestUnitName) return std::nullopt;
  return stem;
}

std::string QuoteUnitWord(std::string_view word) { return QuoteForUnit(word, true); }

std::string MountPointOf(std::string_view folder, std::string_view mountInfo) {
  std::string best = "/";
  while (!mountInfo.empty()) {
    const std::size_t end = mountInfo.find('\n');
    const std::string point = MountPointField(mountInfo.substr(0, end));
    mountInfo = end == std::string_view::npos ? std::string_view() : mountInfo.substr(end + 1);
    // The character after the prefix must be a slash: /mnt/data holds /mnt/data/x but not
    // /mnt/data2. The longest match wins, as the innermost mount point is the one that holds the
    // folder.
    const bool holdsFolder =
        point == folder || (folder.substr(0, point.size()) == point &&
                            (point == "/" || folder.substr(point.size(), 1) == "/"));
    if (!point.empty() && holdsFolder && point.size() > best.size()) best = point;
  }
  return best;
}

bool CanNameInCondition(std::string_view mountPoint) {
  // This also refuses an empty mount point, which back() below relies on.
  if (FolderProblem(mountPoint)) return false;
  const char last = mountPoint.back();
  // The condition's value is written without quotes, so a final blank would be stripped and a
  // final backslash would join the next line to it.
  return last != ' ' && last != '\\';
}

std::string BootUnitText(std::string_view program, std::string_view size, std::string_view folder,
                         std::string_view mountPoint,
                         const std::optional<PowerCutArguments>& powerCut) {
  std::string text;
  text += "[Unit]\n";
  // The size ends the line, so a folder that ends in a backslash never continues it.
  text += std::string(powerCut ? "Description=disktest power-cut cycle in "
                               : "Description=disktest unattended cycle in ") +
          UnitDescriptionText(folder) + ", size " + std::string(size) + "\n";
  text += "Documentation=man:disktest-cli(1)\n";
  text += "RequiresMountsFor=" + QuoteForUnit(folder, false) + "\n";
  // A witness reached over TCP needs the network up before the cycle starts; one given as a path
  // needs its own file system mounted, like the folder.
  if (powerCut && IsTcpWitness(powerCut->witness)) {
    text += "Wants=network-online.target\n";
    text += "After=network-online.target\n";
  } else if (powerCut && !powerCut->witness.empty()) {
    text += "RequiresMountsFor=" + QuoteForUnit(powerCut->witness, false) + "\n";
  }
  if (powerCut && !powerCut->token.empty()) {
    text += "RequiresMountsFor=" + QuoteForUnit(powerCut->token, false) + "\n";
  }
  // Conditions take the path as it stands, without quotes.
  if (mountPoint != "/") {
    // Only % is escaped here, as quotes would become part of the path.
    text += "ConditionPathIsMountPoint=" + UnitDescriptionText(mountPoint) + "\n";
  }
  text += "\n[Service]\n";
  // Started, not waited for: the boot goes on while the cycle runs.
  text += "Type=exec\n";
  text += "ExecStart=" + QuoteUnitWord(program) + " cycle --size " + QuoteUnitWord(size);
  if (powerCut) {
    text += " --power-cut";
    // An empty string means the option was not given, so it is left out rather than passed as an
    // empty argument.
    if (!powerCut->flushEvery.empty()) {
      text += " --flush-every " + QuoteUnitWord(powerCut->flushEvery);
    }
    if (!powerCut->witness.empty()) text += " --witness " + QuoteUnitWord(powerCut->witness);
    if (!powerCut->token.empty()) text += " --token " + QuoteUnitWord(powerCut->token);
  }
  text += " -C " + QuoteUnitWord(folder) + "\n";
  // The cycle leaves with 128 + 15 when a shutdown stops it: only a failed verify or write fails
  // the unit.
  if (powerCut) text += "SuccessExitStatus=143\n";
  text += "\n[Install]\n";
  text += "WantedBy=multi-user.target\n";
  return text;
}

std::string QuoteExecArgument(std::string_view argument) {
  std::string quoted;
  if (IsPlainWord(argument)) {
    quoted = argument;
  } else {
    quoted = "\"";
    for (const char c : argument) {
      // Escapes for the Exec quoting first; DesktopString then doubles each backslash, because a
      // reader undoes the two layers in the opposite order. One backslash in the argument
      // therefore ends up as four, and $ as \\$.
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      if (c == '%') quoted += '%';
      quoted += c;
    }
    quoted += '"';
  }
  return DesktopString(quoted);
}

std::string AutostartEntryText(std::string_view program, std::string_view size,
                               std::string_view folder) {
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=disktest unattended cycle\n";
  text += "Comment=Write, verify and restart with size " + std::string(size) + " in " +
          DesktopString(folder) + "\n";
  text += "Exec=" + QuoteExecArgument(program) + " " + QuoteExecArgument("/" + std::string(size)) +
          "\n";
  // The folder reaches the program as its working directory, not as an argument, so it gets the
  // string escaping without the Exec quoting.
  text += "Path=" + DesktopString(folder) + "\n";
  text += "Icon=disktest\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

}  // namespace disktest::cli
