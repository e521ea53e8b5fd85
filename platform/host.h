// The machine as a run of the tool sees it: its files, its space, its clock and whether it may
// be restarted. Each run is handed one; the programs make the machine's own
// (platform/host/machine_host.h), tests a fake of their own.
//
// How a test fakes each service of the platform layer:
// - Files, free space, drive geometry, the tick, whether the process may restart the machine:
//   a Host of the test's own, handed to the run in its settings (RunSettings::Host).
//   tests/support/fake_host.h (FakeHost) is a Linux host that fails the Nth read or write,
//   reports a chosen free space, size or geometry, runs a clock of its own and holds or lacks
//   the shutdown capability.
// - Device names and drive letters ("\\.\PHYSICALDRIVEn", "\\.\X:", "X:\"): a sysfs tree and a
//   drive-letter folder of the test's own, which its host is made with (platform::MachinePlaces);
//   SysBlockTree and DriveLetterEntries in tests/support/device_folders.h make them.
// - What holds a device (OpenDevice): the same sysfs tree and a /proc of the test's own with
//   its mountinfo and swaps (MachinePlaces::procRoot); real refusals on loop devices that the
//   tests make (tests/support/loop_device.h).
// - The instance posts (platform::InstancePosts, platform/instance_posts.h): real posts in
//   a folder of the test's own, which a test's host is made with (platform::MachinePlaces,
//   platform/host/machine_places.h); a program that links the restart stand-in (every test
//   program and the test builds of the two programs) takes the machine's folder from the
//   environment variable TestPostsFolderVariable, which tests/CMakeLists.txt sets for every
//   test.
// - The restart (platform::RequestRestart, platform/machine_restart.h): at link time.
//   Test programs link the object library platform_restart_standin instead of
//   platform_restart_real; it records each request (RecordedRestartRequests, or a line in the
//   file named by RestartRecordVariable, in restart_standin.h) and restarts nothing.
// - Message boxes: a test's boxes, the restart step's among them, are events
//   (core/run_events.h); tests/support/recording_events.h records them and answers OK.
// - The command line: none to fake; the window program hands its size to the window
//   (CommandLineText in core/command_line_size.h), and tests hand the window theirs.
// - The current directory (platform::CurrentFolder, FileExists in current_folder.h, a host's
//   space of ""): the real one; tests/support/scratch_dir.h moves into a folder of the test's
//   own.
// - The random read's draws: a sequence of the test's own seed (core/random_sequence.h), handed
//   to the run in its settings (RunSettings::Random), as each program hands its own.
// - Memory (platform::ReadMachineMemory, the page sizes in memory_pages.h), threads, the
//   calendar time: the real ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_use.h"
#include "platform/open_file.h"
#include "platform/open_options.h"
#include "platform/result.h"

namespace platform {

// How the check file is opened: the write makes it anew, the verify reads what is there.
enum class CheckFileOpening { CreateOrTruncate, Existing };

// The space of a file system, in bytes.
struct FolderSpace {
  std::uint64_t freeToCaller = 0;
  std::uint64_t total = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // The check file at path, for reading and writing: only a regular file with one link, never
  // through a symbolic link at the name, never blocking. While it is open, every other opening
  // of it as a check file fails with InUseElsewhere, in any process, and truncates nothing;
  // within one process such an opening waits for the holder. Where the file system has no such
  // locks, a whole-file flock stands in, and where it has none at all the file is opened
  // unlocked, with a warning on stderr. A file without any write permission bit is refused
  // (AccessDenied), also for root.
  virtual Result<File> OpenCheckFile(const std::string& path, CheckFileOpening how,
                                     const OpenOptions& options) = 0;
  // The trace log at path, existing, for reading and writing (so a read-only log is refused):
  // only a regular file with one link, never through a symbolic link, never blocking.
  virtual Result<File> OpenTraceLog(const std::string& path) = 0;
  // A target of the read tests (a file name, or a device name of device_names.h), existing, for
  // reading and writing: only a block device or a regular file, without blocking; anything else
  // is not opened at all (NotSupported).
  virtual Result<File> OpenTarget(const std::string& name, const OpenOptions& options) = 0;
  // A block device by its name (as OpenTarget takes it) for a test over the whole device,
  // claimed exclusively for as long as the file is open, so that nothing mounts or claims it
  // meanwhile. Refused, with nothing opened, when it is no block device, when anything holds
  // it (device_use.h), and for writing when the root file system lives on it.
  virtual Result<File, DeviceRefusal> OpenDevice(const std::string& name,
                                                 const DeviceOpening& opening) = 0;

  // The space of the file system holding folder (empty: the current directory; "X:\" a drive
  // letter).
  virtual Result<FolderSpace> SpaceOf(const std::string& folder) = 0;
  // Milliseconds since the machine started, wrapping at 2^32.
  virtual std::uint32_t Tick() = 0;
  // Whether the process may restart the machine (CAP_SYS_BOOT in its effective set).
  virtual bool MayRestartMachine() = 0;
  // The folders of the instance posts that this host counts in, for InstancePosts::Open
  // (platform/instance_posts.h), in the order they are read.
  virtual std::vector<std::string> InstancePostsFolders() = 0;
};

}  // namespace platform
