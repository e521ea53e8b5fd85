// The seam behind the platform layer's file, space, device, tick and privilege services. The
// real Linux services are active unless a test installs others.
//
// How a test fakes each service of the platform layer:
// - Files, free space, drive geometry, the tick, whether the process may restart the machine
//   (CreateFileA, ReadFile, WriteFile, SetFilePointerEx, GetFileSizeEx, CloseHandle,
//   FlushFileBuffers, DropCachedPages, GetDiskFreeSpaceExA, DeviceIoControl, GetTickCount,
//   platform::MayRestartMachine): a Services below, put in force by ScopedServices.
//   tests/support/fake_services.h (FakeServices) is a linux_host::LinuxServices that fails the
//   Nth read or write, reports a chosen free space, size or geometry, runs a clock of its own and
//   holds or lacks the shutdown capability.
// - Device names and drive letters ("\\.\PHYSICALDRIVEn", "\\.\X:", "X:\"): the folder setters
//   linux_host::SetSysBlockRoot (a sysfs tree of the test's own) and
//   linux_host::SetDriveLetterFolder, in platform/linux/device_names.h; ScopedSysBlock and
//   ScopedDriveLetters in tests/support/device_folders.h.
// - The instance posts (platform::InstancePosts, platform/instance_posts.h): real posts in
//   a folder of the test's own, named by SetPostsFolder; a program that links the restart
//   stand-in (every test program and the test builds of the two programs) takes the folder from
//   the environment variable TestPostsFolderVariable, which tests/CMakeLists.txt sets for every
//   test.
// - The restart (platform::RequestRestart, platform/machine_restart.h): at link time.
//   Test programs link the object library platform_restart_standin instead of
//   platform_restart_real; it records each request (RecordedRestartRequests, or a line in the
//   file named by RestartRecordVariable, in restart_standin.h) and restarts nothing.
// - Message boxes: a test's boxes, the restart step's among them, are events
//   (core/run_events.h); tests/support/recording_events.h records them and answers OK.
// - The command line: none to fake; the window program hands its size to the window
//   (CommandLineText in core/command_line_size.h), and tests hand the window theirs.
// - The current directory (platform::CurrentFolder, FileExists in current_folder.h,
//   GetDiskFreeSpaceExA(null)): the real one;
//   tests/support/scratch_dir.h moves into a folder of the test's own.
// - Memory (platform::ReadMachineMemory, the page sizes in memory_pages.h), threads, the
//   calendar time: the real ones.
#pragma once

#include "platform/cached_pages.h"
#include "platform/win_types.h"

namespace win {

class Services {
 public:
  virtual ~Services() = default;

  virtual HANDLE CreateFile(const char* name, DWORD access, DWORD share, DWORD disposition,
                            DWORD flags) = 0;
  virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read) = 0;
  virtual BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written) = 0;
  virtual BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                                DWORD method) = 0;
  virtual BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) = 0;
  virtual BOOL CloseHandle(HANDLE object) = 0;
  virtual BOOL FlushFileBuffers(HANDLE file) = 0;
  virtual CachedPages DropCachedPages(HANDLE file) = 0;
  virtual BOOL GetDiskFreeSpaceEx(const char* directory, ULARGE_INTEGER* freeToCaller,
                                  ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) = 0;
  virtual BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned) = 0;
  virtual DWORD GetTickCount() = 0;
  // Whether the process may restart the machine (CAP_SYS_BOOT in its effective set).
  virtual bool HoldsShutdownCapability() = 0;
};

// The services in force: the installed ones, else the real Linux ones.
Services& ActiveServices();

// Puts services in force for its own lifetime; for tests. Not to be nested across threads.
class ScopedServices {
 public:
  explicit ScopedServices(Services& services);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services* previous_;
};

}  // namespace win
