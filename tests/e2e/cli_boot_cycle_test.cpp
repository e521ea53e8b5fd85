// disktest-cli boot-cycle in a scratch root: the unit and the autostart entry it writes, what
// systemd and the desktop tools say of them, and that it never calls systemctl there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "file_contents.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "shared_folder.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FileContents;
using testing::Has;
using testing::ProcessResult;
using testing::RunProcess;
using testing::ScratchDir;

// The path of program on PATH, or empty.
fs::path OnPath(const std::string& program) {
  // Walks PATH entry by entry: with "/a:/b" the first pass tries /a/program and leaves "/b", the
  // second tries /b/program. An unset PATH becomes the empty string, so the loop never runs and
  // the result is empty.
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // Without a colon, find gives npos, and substr(0, npos) takes the whole of what is left as the
    // last entry.
    const fs::path candidate = fs::path(rest.substr(0, colon)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return {};
}

// A folder name with what a unit, a shell or a desktop entry would read as more than a name.
const std::string oddFolder = "/media/usb stick/$HOME %h \"q\";x\\";

// Runs boot-cycle with a systemctl on PATH that only notes that it was called.
class BootCycle : public ::testing::Test {
 protected:
  BootCycle() {
    fs::create_directories(bin_);
    const fs::path systemctl = bin_ / "systemctl";
    // The stream is a temporary, closed at the end of this statement, so the script is complete
    // before anything runs it. It creates the noting file only when it is called, which is why the
    // tests take that file's absence as proof that systemctl was not run.
    std::ofstream(systemctl) << "#!/bin/sh\necho \"$@\" >> '" << called_.string() << "'\n";
    // A new file has no execute bit; without it the search along PATH would pass over this script
    // and reach the machine's own systemctl.
    fs::permissions(systemctl, fs::perms::owner_all);
  }
  ProcessResult Run(std::vector<std::string> extra) {
    std::vector<std::string> args{DISKTEST_CLI, "boot-cycle"};
    args.insert(args.end(), extra.begin(), extra.end());
    const char* path = std::getenv("PATH");
    // The scratch bin folder goes first, so it wins over a real systemctl, while the rest of PATH
    // stays for whatever else the program looks up.
    return RunProcess(args, dir_.Path(), 60000,
                      {"PATH=" + bin_.string() + ":" + (path != nullptr ? path : "")});
  }
  // The one file under folder (relative to the root), or empty.
  fs::path OnlyFileIn(const std::string& folder) const {
    std::vector<fs::path> files;
    std::error_code error;
    // The folder must be relative, since joining an absolute path would drop root_. A folder that
    // cannot be opened sets error and gives no entries. Links are listed as they are, not
    // followed, so the link in the wants folder counts as a file here.
    for (const auto& entry : fs::directory_iterator(root_ / folder, error)) {
      files.push_back(entry.path());
    }
    // None and several give the same empty path, so a test that expects one file also notices a
    // stray second one.
    return files.size() == 1 ? files[0] : fs::path();
  }
  bool RootIsEmpty() const {
    std::error_code error;
    // A root that was never created counts as empty, because the fixture only names root_ and
    // leaves making it to the program or the test.
    return !fs::exists(root_, error) || fs::is_empty(root_, error);
  }

  // Has to stay the first member: members are initialised in the order of their declaration, and
  // the three paths below are built from dir_.Path().
  ScratchDir dir_;
  fs::path root_ = dir_.Path() / "root";
  fs::path bin_ = dir_.Path() / "bin";
  fs::path called_ = dir_.Path() / "systemctl-called";
};

TEST_F(BootCycle, WritesEnablesReplacesAndRemovesTheUnitUnderTheRoot) {
  const ProcessResult first = Run({"--size", "4G", "-C", oddFolder, "--root", root_.string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;

  const fs::path unit = OnlyFileIn("etc/systemd/system/multi-user.target.wants");
  ASSERT_FALSE(unit.empty());
  const std::string name = unit.filename().string();
  // The leading slash is dropped, the inner ones become "-", and a byte that is special in a unit
  // name becomes \x and its hex value: the space is \x20, "$" is \x24, "%" is \x25, the quote is
  // \x22, ";" is \x3b and the backslash is \x5c.
  EXPECT_EQ(name,
            "disktest-cycle-media-usb\\x20stick-\\x24HOME\\x20\\x25h\\x20\\x22q\\x22\\x3bx\\x5c"
            ".service");
  // The link names the path as the system booted from this root will see it, without the root's
  // own prefix. Followed from here it leads to the machine's /etc, so the unit's contents are read
  // through root_ instead.
  EXPECT_EQ(fs::read_symlink(unit), fs::path("/etc/systemd/system") / name);
  const fs::path file = root_ / "etc/systemd/system" / name;
  // Compared as a whole, so an added execute or write bit fails as much as a missing read bit: the
  // mode is 0644.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  // Inside the quoted argument "$" and "%" are doubled, so that systemd expands neither a variable
  // nor a specifier, and the quotes and the backslash get a backslash each. The closing quote and
  // newline are part of the match, so nothing may follow the folder.
  EXPECT_TRUE(Has(FileContents(file), "ExecStart=" + std::string(DISKTEST_CLI) +
                                      " cycle --size 4G -C \"/media/usb stick/$$HOME %%h "
                                      "\\\"q\\\";x\\\\\"\n"))
      << FileContents(file);
  EXPECT_TRUE(Has(first.out, "journalctl -u " + name)) << first.out;

  // The same folder gives the same unit name, so a new size must replace the unit's text and leave
  // a single link in the wants folder.
  const ProcessResult second = Run({"--size", "8G", "-C", oddFolder, "--root", root_.string()});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(Has(FileContents(file), " cycle --size 8G -C ")) << FileContents(file);
  EXPECT_EQ(OnlyFileIn("etc/systemd/system/multi-user.target.wants"), unit);

  const ProcessResult removed = Run({"--remove", "-C", oddFolder, "--root", root_.string()});
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  // symlink_status looks at the link itself. A plain exists would follow it out of the root and
  // could report it gone while it is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(unit)));
  EXPECT_FALSE(fs::exists(file));
  // Checked at the end, so it covers writing, replacing and removing together; the message shows
  // the arguments that were noted.
  EXPECT_FALSE(fs::exists(called_)) << FileContents(called_);
}

TEST_F(BootCycle, NamesTheUnitAsSystemdEscapeDoes) {
  const fs::path systemdEscape = OnPath("systemd-escape");
  if (systemdEscape.empty()) GTEST_SKIP() << "systemd-escape is not installed";
  // Besides the bare root and a plain path, the last folder has a leading dot, a "-" that must not
  // be confused with an escaped slash, and a letter of two bytes.
  for (const std::string& folder :
       {std::string("/"), std::string("/media/usb"), oddFolder, std::string("/.dot/a-b/ü:_.")}) {
    const ProcessResult escaped = RunProcess({systemdEscape.string(), "--path", folder});
    ASSERT_EQ(escaped.exitCode, 0) << escaped.err;
    const ProcessResult made = Run({"--size", "1G", "-C", folder, "--root", root_.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const fs::path unit = OnlyFileIn("etc/systemd/system/multi-user.target.wants");
    // The tool ends its answer with a newline, which is cut off before the suffix is added:
    // "media-usb\n" becomes "disktest-cycle-media-usb.service".
    EXPECT_EQ(unit.filename().string() + "\n",
              "disktest-cycle-" + escaped.out.substr(0, escaped.out.size() - 1) + ".service\n");
    // The next folder has another unit name, so a unit left here would make two files in the wants
    // folder and OnlyFileIn would return empty.
    ASSERT_EQ(Run({"--remove", "-C", folder, "--root", root_.string()}).exitCode, 0);
  }
}

TEST_F(BootCycle, TheUnitVerifies) {
  const fs::path systemdAnalyze = OnPath("systemd-analyze");
  if (systemdAnalyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed";
  // One plain unit and one with the power-cut options, whose witness path holds a space, "$" and
  // "%" so that its quoting is put to the test as well. Both use the same folder, so the second
  // replaces the first and no removal is needed between them.
  for (const std::vector<std::string>& powerCut :
       {std::vector<std::string>{},
        {"--power-cut", "--flush-every", "64M", "--witness", "/srv/w it/$X %h.wit"}}) {
    std::vector<std::string> args{"--size", "4G", "-C", oddFolder, "--root", root_.string()};
    args.insert(args.end(), powerCut.begin(), powerCut.end());
    ASSERT_EQ(Run(args).exitCode, 0);
    // Only the name is taken from the link. The check gets the real file under the root, because
    // the link's target lies outside it.
    const fs::path unit = OnlyFileIn("etc/systemd/system/multi-user.target.wants");
    // The man page is checked where the package is installed; here the unit is what counts.
    const ProcessResult verified =
        RunProcess({systemdAnalyze.string(), "verify", "--man=no",
                    (root_ / "etc/systemd/system" / unit.filename()).string()},
                   dir_.Path(), 60000, {"SYSTEMD_LOG_LEVEL=notice"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    // A complaint about the unit can come with exit status 0, so the error output has to be empty
    // too.
    EXPECT_EQ(verified.err, "");
  }
}

TEST_F(BootCycle, WritesAndRemovesTheWindowsAutostartEntry) {
  const ProcessResult made =
      Run({"--size", "4G", "-C", oddFolder, "--root", root_.string(), "--window"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const fs::path entry = OnlyFileIn("etc/xdg/autostart");
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry.extension(), ".desktop");
  // A desktop entry's string value needs no quotes: only the backslash is doubled, while "$", "%"
  // and the quotes stay as they are, unlike in the unit's ExecStart.
  EXPECT_TRUE(Has(FileContents(entry), "\nPath=/media/usb stick/$HOME %h \"q\";x\\\\\n"))
      << FileContents(entry);
  EXPECT_TRUE(Has(FileContents(entry), " /4G\n")) << FileContents(entry);
  // With --window the autostart entry takes the place of the boot unit; having both would start
  // the cycle twice.
  EXPECT_FALSE(fs::exists(root_ / "etc/systemd"));
  const fs::path validate = OnPath("desktop-file-validate");
  // A missing validator leaves out only this step. GTEST_SKIP would end the test here and lose the
  // removal checks below.
  if (!validate.empty()) {
    const ProcessResult valid = RunProcess({validate.string(), entry.string()});
    EXPECT_EQ(valid.exitCode, 0) << valid.out;
    EXPECT_EQ(valid.out + valid.err, "");
  }
  // Removal is asked for without --window and must still find the autostart entry.
  EXPECT_EQ(Run({"--remove", "-C", oddFolder, "--root", root_.string()}).exitCode, 0);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(called_));
}

TEST_F(BootCycle, RemovingWhatWasNeverSetUpSaysSo) {
  const ProcessResult removed = Run({"--remove", "-C", "/media/usb", "--root", root_.string()});
  // Removing nothing is a success with a message, so the command can be repeated without harm.
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_TRUE(Has(removed.out, "nothing was set up for /media/usb")) << removed.out;
}

struct UsageCase {
  std::vector<std::string> args;  // after boot-cycle; the test adds --root
  // Text looked for in the error output. Every refusal in the table exits with status 2, so this
  // is what shows that the intended check refused.
  std::string says;
};

// BootCycle is already a Test, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class BootCycleUsage : public BootCycle, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(BootCycleUsage, RefusesWithStatus2AndWritesNothing) {
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {"--root", root_.string()});
  const ProcessResult refused = Run(args);
  EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
  EXPECT_TRUE(Has(refused.err, GetParam().says)) << refused.err;
  // Nothing in this test creates the root, so even an empty folder tree left behind before the
  // refusal is caught only as far as it has entries in the root.
  EXPECT_TRUE(RootIsEmpty());
  EXPECT_FALSE(fs::exists(called_));
}

// The arguments in each row are meant to reach one particular check. The byte \xff occurs in no
// valid UTF-8 text, and 300 letters exceed the 255 bytes that Linux file systems commonly allow
// for one name.
INSTANTIATE_TEST_SUITE_P(
    Table, BootCycleUsage,
    ::testing::Values(
        UsageCase{{"-C", "/media/usb"}, "boot-cycle needs --size"},
        UsageCase{{"--size", "0", "-C", "/media/usb"}, "boot-cycle needs --size"},
        UsageCase{{"--size", "-1G", "-C", "/media/usb"}, "boot-cycle needs --size"},
        UsageCase{{"--size", "4G;reboot", "-C", "/media/usb"}, "boot-cycle needs --size"},
        UsageCase{{"--size", "4G"}, "needs -C with an absolute folder"},
        UsageCase{{"--size", "4G", "-C", "media/usb"}, "needs -C with an absolute folder"},
        UsageCase{{"--size", "4G", "-C", "/media/a\nb"}, "control character"},
        UsageCase{{"--size", "4G", "-C", "/media/\xff"}, "not UTF-8"},
        UsageCase{{"--size", "4G", "-C", "/" + std::string(300, 'a')}, "too long"},
        UsageCase{{"--size", "4G", "-C", "/media/usb", "--power-cut", "--window"},
                  "--power-cut belongs to the boot unit, not to --window"},
        UsageCase{{"--size", "4G", "-C", "/media/usb", "--flush-every", "64M"},
                  "--flush-every and --witness on boot-cycle belong to --power-cut"},
        UsageCase{{"--size", "4G", "-C", "/media/usb", "--power-cut", "--flush-every", "64M;x"},
                  "boot-cycle needs --flush-every with digits"},
        UsageCase{{"--size", "4G", "-C", "/media/usb", "--power-cut", "--witness", "w.wit"},
                  "--witness: the witness is not an absolute path"},
        UsageCase{{"--size", "4G", "-C", "/media/usb", "--power-cut", "--witness", "/srv/../w"},
                  "--witness: the witness's path has an empty, . or .. part"},
        UsageCase{{"--size", "4G", "-C", "/media/usb", "--power-cut", "--witness", "/srv/a\nb"},
                  "--witness: the witness's name holds a control character"},
        UsageCase{{"--size", "4G", "-C", "/media/usb", "--power-cut", "--witness", "/"},
                  "--witness needs the path of a file"}));

struct WitnessPlaceCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> made;  // folders made under the root first
  int exitStatus;
  std::string says;  // on stdout when it is written, else on stderr
};

class BootCycleWitness : public BootCycle,
                         public ::testing::WithParamInterface<WitnessPlaceCase> {};

// Under a root, the folder and the witness are the other system's paths: compared by the device
// of what stands at them under the root, where both are there.
TEST_P(BootCycleWitness, IsRefusedOnTheFoldersOwnFileSystem) {
  const WitnessPlaceCase& c = GetParam();
  // Everything made here lies in one scratch folder and so on one device. Making both folders
  // therefore gives the refused case, and leaving out srv/witness gives the case with nothing to
  // compare.
  for (const std::string& folder : c.made) fs::create_directories(root_ / folder);
  const ProcessResult result =
      Run({"--size", "4G", "-C", "/media/usb", "--root", root_.string(), "--power-cut",
           "--flush-every", "64M", "--witness", "/srv/witness/usb.wit"});
  EXPECT_EQ(result.exitCode, c.exitStatus) << result.out << result.err;
  EXPECT_TRUE(Has(c.exitStatus == 0 ? result.out : result.err, c.says))
      << result.out << result.err;
  const fs::path unit = root_ / "etc/systemd/system/disktest-cycle-media-usb.service";
  // The unit must exist exactly when the command succeeded, so a refusal that still leaves a unit
  // fails here.
  EXPECT_EQ(fs::exists(unit), c.exitStatus == 0);
  if (c.exitStatus == 0) {
    // These paths hold no special characters and so appear without quotes. The options' order is
    // part of the match, with the folder last.
    EXPECT_TRUE(Has(FileContents(unit), " cycle --size 4G --power-cut --flush-every 64M --witness "
                                        "/srv/witness/usb.wit -C /media/usb\n"))
        << FileContents(unit);
  }
  EXPECT_FALSE(fs::exists(called_));
}

// The lambda names each test after its row instead of its index, so a failure tells which
// placement it was.
INSTANTIATE_TEST_SUITE_P(
    Table, BootCycleWitness,
    ::testing::Values(
        WitnessPlaceCase{"OnTheFoldersFileSystem",
                         {"media/usb", "srv/witness"},
                         2,
                         "the witness /srv/witness/usb.wit is on the file system of /media/usb: "
                         "a cut that loses the medium's data would take its record with it, so "
                         "a witness there proves nothing"},
        WitnessPlaceCase{"NotFoundUnderTheRoot", {"media/usb"}, 0, "runs the power-cut cycle"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlantedLink {
  const char* what;
  std::vector<std::string> args;  // besides --size, -C and --root
  std::string shared;             // the folder under the root that every user may write in
  std::string link;               // under the root, planted by another user
  std::string target;             // in the scratch folder: "machine" (a folder) or "secret"
  // It is 1 where the link stands in the way of the command, and 0 where the command has no use
  // for the linked name and can finish.
  int exitStatus;
};

class BootCycleLinks : public BootCycle, public ::testing::WithParamInterface<PlantedLink> {
 protected:
  // Every file under folder with its contents.
  static std::map<std::string, std::string> Tree(const fs::path& folder) {
    // Keys are paths relative to folder, and what is not a regular file is kept with empty
    // contents. Comparing two such maps shows a file that was added, removed or changed.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      files[fs::relative(entry.path(), folder).string()] =
          entry.is_regular_file() ? FileContents(entry.path()) : "";
    }
    return files;
  }
};

const std::string usbUnit = "disktest-cycle-media-usb.service";

// Before, boot-cycle wrote and removed through links anywhere under the root: at the unit's
// staged name, or at a folder that led to the machine's own /etc.
TEST_P(BootCycleLinks, NothingIsWrittenOrRemovedThroughALinkUnderTheRoot) {
  const PlantedLink& c = GetParam();
  const fs::path machine = dir_.Path() / "machine";
  fs::create_directories(machine);
  // It bears the very name that boot-cycle uses for /media/usb, so writing or removing through a
  // linked folder would hit this file and change the snapshot.
  std::ofstream(machine / usbUnit) << "the machine's own unit";
  std::ofstream(dir_.Path() / "secret") << "root:secret";
  // Taken before the command runs, and compared with a second reading after it.
  const auto machineBefore = Tree(machine);
  testing::MakeSharedFolder(root_ / c.shared);
  // The row means nothing without its link, so the test stops here if it could not be planted.
  ASSERT_TRUE(testing::PlantLink(dir_.Path() / c.target, root_ / c.link));

  std::vector<std::string> args{"--size", "4G", "-C", "/media/usb", "--root", root_.string()};
  // The row's options come after the common ones, so the --remove row passes --size as well.
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProcessResult result = Run(args);
  EXPECT_EQ(result.exitCode, c.exitStatus) << c.what << "\n" << result.out << result.err;
  EXPECT_EQ(Tree(machine), machineBefore) << c.what;
  EXPECT_EQ(FileContents(dir_.Path() / "secret"), "root:secret") << c.what;
  // The link itself must survive too: replacing it with a real file or folder would leave its
  // target untouched and still be wrong.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root_ / c.link))) << c.what;
  EXPECT_FALSE(fs::exists(called_));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BootCycleLinks,
    ::testing::Values(
        PlantedLink{"the unit folder links to the machine's", {}, "etc/systemd",
                    "etc/systemd/system", "machine", 1},
        PlantedLink{"etc links to the machine's", {}, "", "etc", "machine", 1},
        PlantedLink{"a link at the unit's name", {}, "etc/systemd/system",
                    "etc/systemd/system/" + usbUnit, "secret", 1},
        PlantedLink{"a link at the name the unit was once staged at", {}, "etc/systemd/system",
                    "etc/systemd/system/" + usbUnit + ".new", "secret", 0},
        PlantedLink{"the wants folder links to the machine's", {}, "etc/systemd/system",
                    "etc/systemd/system/multi-user.target.wants", "machine", 1},
        PlantedLink{"the autostart folder links to the machine's", {"--window"}, "etc/xdg",
                    "etc/xdg/autostart", "machine", 1},
        PlantedLink{"removing through a linked unit folder", {"--remove"}, "etc/systemd",
                    "etc/systemd/system", "machine", 1}),
    [](const ::testing::TestParamInfo<PlantedLink>& info) {
      // The descriptions hold spaces and apostrophes, which a test name may not, so the index
      // names the test and the description is printed on failure.
      return "Case" + std::to_string(info.index);
    });

// Before, an empty root wrote the unit relative to the current folder.
TEST_F(BootCycle, AnEmptyRootIsBadUsage) {
  const ProcessResult refused = Run({"--size", "4G", "-C", "/media/usb", "--root", ""});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_TRUE(Has(refused.err, "--root needs a folder")) << refused.err;
  // Joining a path to an empty root gives a relative one, such as etc/systemd/system, which would
  // land in the folder the program was run in.
  EXPECT_FALSE(fs::exists(dir_.Path() / "etc"));
  EXPECT_FALSE(fs::exists(called_));
}

TEST(CliInformation, VersionIsTheProgramsVersion) {
  const ProcessResult version = RunProcess({DISKTEST_CLI, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The whole output is compared, so this literal has to change together with the program's
  // version.
  EXPECT_EQ(version.out, "disktest-cli 1.5.0\n");
}

struct StrayCase {
  std::vector<std::string> args;
};

class CliStrayBootOption : public ::testing::TestWithParam<StrayCase> {};

TEST_P(CliStrayBootOption, IsBadUsageOutsideBootCycle) {
  std::vector<std::string> args{DISKTEST_CLI};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ScratchDir dir;
  const ProcessResult refused = RunProcess(args, dir.Path());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Has(refused.err, "belong to boot-cycle")) << refused.err;
  // The write row would create its check file in the working folder; its absence shows that the
  // options were refused before the test began.
  EXPECT_FALSE(fs::exists(dir.Path() / "Chkfl.txt"));
}

// Each row puts a different boot-cycle option, --remove, --window or --root, on a different
// command.
INSTANTIATE_TEST_SUITE_P(Table, CliStrayBootOption,
                         ::testing::Values(StrayCase{{"write", "--remove"}},
                                           StrayCase{{"cycle", "--size", "1M", "--window"}},
                                           StrayCase{{"verify", "--root", "/tmp"}}));

}  // namespace
}  // namespace disktest
