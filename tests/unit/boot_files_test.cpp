/*
 * Checks the text functions that prepare a cycle to start at boot, from judging a folder and size
 * to writing a systemd unit or a desktop autostart entry. The small rules (escaping, quoting, size
 * and mount lookup) run as tables, where a case struct pairs an input with its expected result and
 * one parameterised body compares them. The unit tests then show those rules at work together,
 * either against the whole text or by searching for the lines that matter. Unit names, unit lines
 * and Exec= arguments follow different escaping rules, so an expected string from one table is not
 * valid for another.
 */
#include "cli/boot_files.h"

#include <gtest/gtest.h>

#include <string>

namespace disktest::cli {
namespace {

struct EscapeCase {
  std::string folder;
  std::string escaped;  // as systemd-escape --path writes it
};

class EscapePathTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapePathTest, WritesTheFolderAsSystemdEscapeDoes) {
  EXPECT_EQ(EscapePathForUnitName(GetParam().folder), GetParam().escaped);
}

// The leading slash is dropped and inner slashes become dashes, so a real dash must turn into \x2d
// or /a-b and /a/b would share one name. The root would be left empty and gives "-" instead. A dot
// is escaped only at the very start, and ü becomes two escapes because it is two bytes in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, EscapePathTest,
    ::testing::Values(EscapeCase{"/", "-"}, EscapeCase{"/media/usb", "media-usb"},
                      EscapeCase{"/media/my usb", "media-my\\x20usb"},
                      EscapeCase{"/a-b/c_d:e.f", "a\\x2db-c_d:e.f"},
                      EscapeCase{"/.hidden/x.y", "\\x2ehidden-x.y"},
                      EscapeCase{"/mnt/ü", "mnt-\\xc3\\xbc"},
                      EscapeCase{"/m/%h $HOME \"q\"\\",
                                 "m-\\x25h\\x20\\x24HOME\\x20\\x22q\\x22\\x5c"},
                      EscapeCase{"/x/;", "x-\\x3b"}));

struct FolderCase {
  std::string folder;
  bool fits;
};

class FolderProblemTest : public ::testing::TestWithParam<FolderCase> {};

// FolderProblem gives a value only when it objects, so an empty optional means the folder fits.
// The wording of the problem is not checked.
TEST_P(FolderProblemTest, RefusesWhatCannotStandAsOnePath) {
  EXPECT_EQ(!FolderProblem(GetParam().folder).has_value(), GetParam().fits)
      << '"' << GetParam().folder << '"';
}

// Blanks, quotes, $, % and ; are accepted because quoting deals with them later. The last rows are
// invalid UTF-8: a byte that never occurs, an overlong slash, a surrogate half and a three-byte
// character cut after two bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderProblemTest,
    ::testing::Values(FolderCase{"/", true}, FolderCase{"/media/usb", true},
                      FolderCase{"/m/ü $x \"%h\"\\;", true}, FolderCase{"", false},
                      FolderCase{"media/usb", false}, FolderCase{"/media/usb/", false},
                      FolderCase{"/media//usb", false}, FolderCase{"/media/./usb", false},
                      FolderCase{"/media/../usb", false}, FolderCase{"/media/a\nb", false},
                      FolderCase{"/media/a\tb", false}, FolderCase{"/media/a\x7f", false},
                      FolderCase{"/media/\xff", false}, FolderCase{"/media/\xc0\xaf", false},
                      FolderCase{"/media/\xed\xa0\x80", false},
                      FolderCase{"/media/\xe4\xb8", false}));

struct SizeCase {
  std::string size;
  bool accepted;
};

class BootSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BootSizeTest, AcceptsDigitsWithAnOptionalUnit) {
  EXPECT_EQ(IsBootSize(GetParam().size), GetParam().accepted) << '"' << GetParam().size << '"';
}

// Zero is refused with or without a unit: CommandLineSize reads a size of 0 as attended, so an
// entry with /0 would not start an unattended cycle. The unit must be a single letter directly
// behind the digits, in either case.
INSTANTIATE_TEST_SUITE_P(Table, BootSizeTest,
                         ::testing::Values(SizeCase{"4G", true}, SizeCase{"512m", true},
                                           SizeCase{"1000000", true}, SizeCase{"1t", true},
                                           SizeCase{"", false}, SizeCase{"0", false},
                                           SizeCase{"0G", false}, SizeCase{"G", false},
                                           SizeCase{"-1G", false}, SizeCase{"4G extra", false},
                                           SizeCase{"4 G", false}, SizeCase{"4x", false},
                                           SizeCase{"4G;reboot", false}));

TEST(BootFileStem, IsTheEscapedFolderAfterAFixedStartAndFitsAUnitName) {
  EXPECT_EQ(BootFileStem("/media/usb"), "disktest-cycle-media-usb");
  // One dash ends the fixed start and the other is the escaped root.
  EXPECT_EQ(BootFileStem("/"), "disktest-cycle--");
  // 15 + 232 + 8 = 255 characters is the longest unit name systemd takes.
  EXPECT_TRUE(BootFileStem("/" + std::string(232, 'a')).has_value());
  // 15 + 233 + 8 = 256 is one character too long. No stem is given, rather than a shortened one
  // that two folders could share.
  EXPECT_FALSE(BootFileStem("/" + std::string(233, 'a')).has_value());
}

struct QuoteCase {
  std::string word;
  std::string quoted;
};

class UnitWordTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(UnitWordTest, KeepsTheWordOneArgumentWithNothingExpanded) {
  EXPECT_EQ(QuoteUnitWord(GetParam().word), GetParam().quoted);
}

// systemd expands % and $ in a command line, so both are doubled to stand for themselves, while a
// double quote or backslash gets a backslash in front. Plain words stay bare. The empty word still
// needs its pair of quotes, or the argument would vanish and the next one would take its place.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitWordTest,
    ::testing::Values(QuoteCase{"/media/usb", "/media/usb"}, QuoteCase{"4G", "4G"},
                      QuoteCase{"/a b", "\"/a b\""}, QuoteCase{"/a;b", "\"/a;b\""},
                      QuoteCase{"/%h", "\"/%%h\""}, QuoteCase{"/$HOME", "\"/$$HOME\""},
                      QuoteCase{"/${X}", "\"/$${X}\""}, QuoteCase{"/\"q\"", "\"/\\\"q\\\"\""},
                      QuoteCase{"/a\\", "\"/a\\\\\""}, QuoteCase{"/it's", "\"/it's\""},
                      QuoteCase{"", "\"\""}));

class ExecArgumentTest : public ::testing::TestWithParam<QuoteCase> {};

// The two rounds multiply backslashes: the one in /a\b becomes two by quoting and four in the
// string value. A $ gets one backslash, which the second round makes two. A percent sign is just
// doubled, since it would otherwise start a field code.
TEST_P(ExecArgumentTest, QuotesReservedCharactersAndEscapesTwice) {
  EXPECT_EQ(QuoteExecArgument(GetParam().word), GetParam().quoted);
}

// Exec= quoting escapes " ` $ \ inside quotes; the string value then writes each \ twice.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecArgumentTest,
    ::testing::Values(QuoteCase{"/usr/bin/disktest", "/usr/bin/disktest"}, QuoteCase{"/4G", "/4G"},
                      QuoteCase{"/opt/my disk", "\"/opt/my disk\""},
                      QuoteCase{"/a$b", "\"/a\\\\$b\""}, QuoteCase{"/a%f", "\"/a%%f\""},
                      QuoteCase{"/a\"b", "\"/a\\\\\"b\""}, QuoteCase{"/a\\b", "\"/a\\\\\\\\b\""},
                      QuoteCase{"/a`b`", "\"/a\\\\`b\\\\`\""}));

// Called without a mount point or power-cut arguments, so the text has neither a condition nor a
// SuccessExitStatus line. The whole text is compared, which also fixes the order of the lines and
// the final newline.
TEST(BootUnitText, RunsTheCycleInTheFolderOnceItIsMounted) {
  EXPECT_EQ(BootUnitText("/usr/bin/disktest-cli", "4G", "/media/usb"),
            "[Unit]\n"
            "Description=disktest unattended cycle in /media/usb, size 4G\n"
            "Documentation=man:disktest-cli(1)\n"
            "RequiresMountsFor=/media/usb\n"
            "\n"
            "[Service]\n"
            "Type=exec\n"
            "ExecStart=/usr/bin/disktest-cli cycle --size 4G -C /media/usb\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
}

// Before quoting, a folder such as this one would have split into several arguments, run a
// variable's value or ended the line in a continuation.
TEST(BootUnitText, KeepsAFolderOfAnyNameOneQuotedPath) {
  const std::string text = BootUnitText("/opt/dt tools/disktest-cli", "1G", "/m/$X %h;\"q\"\\");
  // A description is free text and takes no quotes, only a doubled percent sign. The size after
  // the folder keeps its backslash from being the last character, where it would join the next
  // line on.
  EXPECT_NE(text.find("Description=disktest unattended cycle in /m/$X %%h;\"q\"\\, size 1G\n"),
            std::string::npos)
      << text;
  // $ stays single here, because systemd expands variables in command lines but not in this
  // setting.
  EXPECT_NE(text.find("RequiresMountsFor=\"/m/$X %%h;\\\"q\\\"\\\\\"\n"), std::string::npos)
      << text;
  // Here $ is doubled as well, and the program path gets its own quotes because of its blank.
  EXPECT_NE(text.find("ExecStart=\"/opt/dt tools/disktest-cli\" cycle --size 1G -C "
                      "\"/m/$$X %%h;\\\"q\\\"\\\\\"\n"),
            std::string::npos)
      << text;
}

// Lines of /proc/self/mountinfo: a root, a drive, a folder with a blank in its name, and a
// mount whose name only begins like the drive's.
constexpr std::string_view mountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 8:17 / /media/usb rw,relatime shared:2 - vfat /dev/sdb1 rw\n"
    "31 22 8:33 / /media/my\\040stick rw shared:3 - exfat /dev/sdc1 rw\n"
    "32 22 8:49 / /media/usb2 rw shared:4 - ext4 /dev/sdd1 rw\n";

struct MountCase {
  std::string folder;
  std::string mountPoint;
};

class MountPointTest : public ::testing::TestWithParam<MountCase> {};

// A mount holds a folder only if its name ends where a part of the path ends. /media/usb2/x begins
// with /media/usb, but the next character is 2 and not a slash, so /media/usb2 is the answer;
// /media/usbx falls back to the root.
TEST_P(MountPointTest, IsTheLongestMountThatHoldsTheFolder) {
  EXPECT_EQ(MountPointOf(GetParam().folder, mountInfo), GetParam().mountPoint);
}

// The last row also needs \040 in the mount table read as a blank, or the folder would be taken to
// lie on the root.
INSTANTIATE_TEST_SUITE_P(Table, MountPointTest,
                         ::testing::Values(MountCase{"/", "/"}, MountCase{"/home/me", "/"},
                                           MountCase{"/media/usb", "/media/usb"},
                                           MountCase{"/media/usb/cycle", "/media/usb"},
                                           MountCase{"/media/usb2/x", "/media/usb2"},
                                           MountCase{"/media/usbx", "/"},
                                           MountCase{"/media/my stick/a", "/media/my stick"}));

// The condition's path is written without quotes, so nothing protects its end: a trailing blank
// would be cut off, and a trailing backslash would join the next line. The same characters further
// inside do no harm, but a line break would end the setting anywhere.
TEST(CanNameInCondition, RefusesWhatTheUnitReaderWouldCutOrJoin) {
  EXPECT_TRUE(CanNameInCondition("/media/my stick"));
  EXPECT_TRUE(CanNameInCondition("/media/a\\b"));
  EXPECT_FALSE(CanNameInCondition("/media/stick "));
  EXPECT_FALSE(CanNameInCondition("/media/stick\\"));
  EXPECT_FALSE(CanNameInCondition("/media/a\nb"));
}

// Before the condition, a drive missing at boot left its empty mount point on the root file
// system, and the cycle filled that instead.
TEST(BootUnitText, RunsOnlyWhileTheFoldersFileSystemIsMounted) {
  // The folder may lie below its mount point, so the two are passed separately: the mount
  // requirement names the folder, the condition names the mount point itself.
  const std::string text =
      BootUnitText("/usr/bin/disktest-cli", "4G", "/media/usb/c", "/media/usb");
  EXPECT_NE(text.find("RequiresMountsFor=/media/usb/c\nConditionPathIsMountPoint=/media/usb\n"),
            std::string::npos)
      << text;
  // A blank brings no quotes in this setting; the percent sign is still doubled.
  EXPECT_NE(
      BootUnitText("/p", "1G", "/m 50%", "/m 50%").find("\nConditionPathIsMountPoint=/m 50%%\n"),
      std::string::npos);
}

// Power-cut arguments change the description, add their options before -C, require the mount of a
// witness file and make systemd count exit status 143 as success.
TEST(BootUnitText, RunsThePowerCutCycleWithItsArgumentsAndNeedsTheWitnessMounted) {
  EXPECT_EQ(BootUnitText("/usr/bin/disktest-cli", "4G", "/media/usb", "/media/usb",
                         PowerCutArguments{"64M", "/srv/witness/usb.wit", ""}),
            "[Unit]\n"
            "Description=disktest power-cut cycle in /media/usb, size 4G\n"
            "Documentation=man:disktest-cli(1)\n"
            "RequiresMountsFor=/media/usb\n"
            "RequiresMountsFor=/srv/witness/usb.wit\n"
            "ConditionPathIsMountPoint=/media/usb\n"
            "\n"
            "[Service]\n"
            "Type=exec\n"
            "ExecStart=/usr/bin/disktest-cli cycle --size 4G --power-cut --flush-every 64M "
            "--witness /srv/witness/usb.wit -C /media/usb\n"
            "SuccessExitStatus=143\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
}

struct PowerCutWordsCase {
  // Given in the order flush size, witness, token file; an empty text leaves its option out of the
  // command.
  PowerCutArguments arguments;
  std::string execStart;  // what follows --size 1G
  std::string mounts;     // the RequiresMountsFor lines
};

class PowerCutUnitWords : public ::testing::TestWithParam<PowerCutWordsCase> {};

// A witness or a flush size of any text stays one word of the line, as the folder does.
TEST_P(PowerCutUnitWords, StayOneQuotedWordEach) {
  // With the root as mount point no condition line is written, which the second search below
  // relies on.
  const std::string text = BootUnitText("/p", "1G", "/m", "/", GetParam().arguments);
  EXPECT_NE(text.find("\nExecStart=/p cycle --size 1G" + GetParam().execStart + " -C /m\n"),
            std::string::npos)
      << text;
  // The search runs from the folder's line through to [Service], so a missing, extra or reordered
  // line in between fails it.
  EXPECT_NE(text.find("\nRequiresMountsFor=/m\n" + GetParam().mounts + "\n[Service]"),
            std::string::npos)
      << text;
}

// Unquoted, "64M -C /etc" would smuggle a second -C into the command and could move the cycle to
// another folder. The start "tcp:" decides between network lines and a mount line for the witness.
INSTANTIATE_TEST_SUITE_P(
    Table, PowerCutUnitWords,
    ::testing::Values(
        PowerCutWordsCase{{"", "", ""}, " --power-cut", ""},
        PowerCutWordsCase{{"1M", "", ""}, " --power-cut --flush-every 1M", ""},
        PowerCutWordsCase{{"", "/w/$X %h;\"q\"\\", ""},
                          " --power-cut --witness \"/w/$$X %%h;\\\"q\\\"\\\\\"",
                          "RequiresMountsFor=\"/w/$X %%h;\\\"q\\\"\\\\\"\n"},
        PowerCutWordsCase{{"64M -C /etc", "/w a", ""}, " --power-cut --flush-every \"64M -C /etc\" "
                          "--witness \"/w a\"",
                          "RequiresMountsFor=\"/w a\"\n"},
        // Another machine's witness needs the network, not a mount; its token file a mount.
        PowerCutWordsCase{{"", "tcp:witness.lab:7000", "/etc/disktest/w token"},
                          " --power-cut --witness tcp:witness.lab:7000 --token "
                          "\"/etc/disktest/w token\"",
                          "Wants=network-online.target\nAfter=network-online.target\n"
                          "RequiresMountsFor=\"/etc/disktest/w token\"\n"},
        PowerCutWordsCase{{"", "tcp:[::1]:7000 -C /etc", ""},
                          " --power-cut --witness \"tcp:[::1]:7000 -C /etc\"",
                          "Wants=network-online.target\nAfter=network-online.target\n"}));

// The size gets a slash in front, as the program's command line takes it. The folder is not an
// argument here but the working directory in Path=, where a backslash starts an escape and is
// therefore doubled.
TEST(AutostartEntryText, StartsTheWindowWithTheSizeInTheFolder) {
  EXPECT_EQ(AutostartEntryText("/usr/bin/disktest", "4G", "/media/a\\b"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=disktest unattended cycle\n"
            "Comment=Write, verify and restart with size 4G in /media/a\\\\b\n"
            "Exec=/usr/bin/disktest /4G\n"
            "Path=/media/a\\\\b\n"
            "Icon=disktest\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

}  // namespace
}  // namespace disktest::cli
