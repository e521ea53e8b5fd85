// Why a call of the platform layer failed, in the tool's own words: a kind, and the errno behind
// it. Each kind keeps the number and the text by which the tool has always shown it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class ErrorKind : std::uint32_t {
  None = 0,
  NotForThisObject = 1,  // the call does not apply to what was opened (a geometry of a file)
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  NotOpen = 6,
  OutOfMemory = 8,
  WriteProtected = 19,
  NotReady = 21,
  DataError = 23,
  SeekFailed = 25,
  WriteFault = 29,
  ReadFault = 30,
  DeviceFailure = 31,
  InUseElsewhere = 32,  // the check file is held by another test
  EndOfFile = 38,
  HandleDiskFull = 39,
  NotSupported = 50,
  FileExists = 80,
  BadParameter = 87,
  DiskFull = 112,
  BufferTooSmall = 122,
  NegativeOffset = 131,
  Busy = 170,
  AlreadyExists = 183,
  NameTooLong = 206,
  NotAFolder = 267,
  TooManyPosts = 298,
  ShutdownInProgress = 1115,
  IoDeviceError = 1117,
  NotAllAssigned = 1300,
  NoSuchPrivilege = 1313,
  PrivilegeNotHeld = 1314,
  NameUnresolved = 1921,
};

struct SystemError {
  ErrorKind kind = ErrorKind::None;
  int errnoValue = 0;  // 0 where the layer itself refused
  bool operator==(const SystemError&) const = default;
};

// The kind an errno value is shown as.
SystemError ErrorOfErrno(int errnoValue);

// The number that "system error N" names.
constexpr std::uint32_t ErrorNumber(ErrorKind kind) { return static_cast<std::uint32_t>(kind); }

// The text of a number as a box shows it (ending with "\r\n"); none for a number that no kind
// has.
std::optional<std::string> NumberText(std::uint32_t number);
inline std::string KindText(ErrorKind kind) { return NumberText(ErrorNumber(kind)).value_or(""); }

}  // namespace platform
