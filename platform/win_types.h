// The Windows types, flags and codes that the tool passes to and gets from the platform layer.
#pragma once

#include <cstdint>

namespace win {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = int;
// A handle is a key into the layer's handle table; 0 and INVALID_HANDLE_VALUE name nothing.
using HANDLE = std::intptr_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

struct LARGE_INTEGER {
  std::int64_t QuadPart = 0;
};
struct ULARGE_INTEGER {
  std::uint64_t QuadPart = 0;
};

// CreateFileA
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
// The layer's own flags for the tool's own files (the check file, the trace log). PLAIN_FILE:
// only a regular file with one link is opened (or a new one created), never through a symbolic
// link at the name, and the open never blocks. HELD_ALONE: the same, and the open file also
// holds a lock that the kernel drops with it; while one is held, every other open of the same
// file with this flag fails with ERROR_SHARING_VIOLATION, in any process, and truncates
// nothing. Within one process such an open waits for the holder. Where the file system has no
// such locks, a whole-file flock stands in, and where it has none at all the file is opened
// unlocked, with a warning on stderr.
inline constexpr DWORD FILE_FLAG_PLAIN_FILE = 0x00000400;
inline constexpr DWORD FILE_FLAG_HELD_ALONE = 0x00000800;
// For the targets of the read tests: only a block device or a regular file is opened, without
// blocking; anything else is not opened at all (ERROR_NOT_SUPPORTED).
inline constexpr DWORD FILE_FLAG_DEVICE_OR_FILE = 0x00004000;

// SetFilePointerEx
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

// DeviceIoControl
inline constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x70000;
struct DISK_GEOMETRY {
  std::int64_t Cylinders;
  std::int32_t MediaType;
  DWORD TracksPerCylinder;
  DWORD SectorsPerTrack;
  DWORD BytesPerSector;
};
static_assert(sizeof(DISK_GEOMETRY) == 24);
inline constexpr std::int32_t FixedMedia = 12;

// Error codes, as GetLastError gives them
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_NOT_READY = 21;
inline constexpr DWORD ERROR_CRC = 23;
inline constexpr DWORD ERROR_SEEK = 25;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;
inline constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;
inline constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
inline constexpr DWORD ERROR_SHUTDOWN_IN_PROGRESS = 1115;

}  // namespace win
