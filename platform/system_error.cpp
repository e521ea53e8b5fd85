/*
 * Turns an error number into the sentence shown for it. One constant table pairs each ErrorKind
 * with its sentence, and NumberText walks it, comparing the number of each row's kind with the
 * number asked for. KindText in the header goes through the same search, so a kind and its bare
 * number give the same words. The table never changes, so calls from several threads need no lock.
 */
#include "platform/system_error.h"

#include <string_view>

namespace platform {
namespace {

// The text is only a view, which is enough because the rows point at string literals, and these
// last as long as the program.
struct KindEntry {
  ErrorKind kind;
  std::string_view text;
};

// Every ErrorKind has a row. A new kind needs one too: without it NumberText finds nothing and
// KindText returns an empty string. The search does not depend on the order of the rows.
constexpr KindEntry kindTexts[] = {
    {ErrorKind::None, "The operation completed successfully."},
    {ErrorKind::NotForThisObject, "Incorrect function."},
    {ErrorKind::FileNotFound, "The system cannot find the file specified."},
    {ErrorKind::PathNotFound, "The system cannot find the path specified."},
    {ErrorKind::TooManyOpenFiles, "The system cannot open the file."},
    {ErrorKind::AccessDenied, "Access is denied."},
    {ErrorKind::NotOpen, "The handle is invalid."},
    {ErrorKind::OutOfMemory, "Not enough memory resources are available to process this command."},
    {ErrorKind::WriteProtected, "The media is write protected."},
    {ErrorKind::NotReady, "The device is not ready."},
    {ErrorKind::DataError, "Data error (cyclic redundancy check)."},
    {ErrorKind::SeekFailed, "The drive cannot locate a specific area or track on the disk."},
    {ErrorKind::WriteFault, "The system cannot write to the specified device."},
    {ErrorKind::ReadFault, "The system cannot read from the specified device."},
    {ErrorKind::DeviceFailure, "A device attached to the system is not functioning."},
    {ErrorKind::InUseElsewhere,
     "The process cannot access the file because it is being used by another process."},
    {ErrorKind::EndOfFile, "Reached the end of the file."},
    {ErrorKind::HandleDiskFull, "The disk is full."},
    {ErrorKind::NotSupported, "The request is not supported."},
    {ErrorKind::FileExists, "The file exists."},
    {ErrorKind::BadParameter, "The parameter is incorrect."},
    {ErrorKind::DiskFull, "There is not enough space on the disk."},
    {ErrorKind::BufferTooSmall, "The data area passed to a system call is too small."},
    {ErrorKind::NegativeOffset,
     "An attempt was made to move the file pointer before the beginning of the file."},
    {ErrorKind::Busy, "The requested resource is in use."},
    {ErrorKind::AlreadyExists, "Cannot create a file when that file already exists."},
    {ErrorKind::NameTooLong, "The filename or extension is too long."},
    {ErrorKind::NotAFolder, "The directory name is invalid."},
    {ErrorKind::TooManyPosts, "Too many posts were made to a semaphore."},
    {ErrorKind::ShutdownInProgress, "A system shutdown is in progress."},
    {ErrorKind::IoDeviceError, "The request could not be performed because of an I/O device error."},
    {ErrorKind::NotAllAssigned, "Not all privileges or groups referenced are assigned to the caller."},
    {ErrorKind::NoSuchPrivilege, "A specified privilege does not exist."},
    {ErrorKind::PrivilegeNotHeld, "A required privilege is not held by the client."},
    {ErrorKind::NameUnresolved, "The name of the file cannot be resolved by the system."},
};

}  // namespace

// For 5 the row of AccessDenied matches and the result is its sentence plus the line end, which
// the rows themselves leave out. 7 belongs to no kind, so the loop runs out and the result is
// empty.
std::optional<std::string> NumberText(std::uint32_t number) {
  for (const KindEntry& entry : kindTexts) {
    if (ErrorNumber(entry.kind) == number) return std::string(entry.text) + "\r\n";
  }
  return std::nullopt;
}

}  // namespace platform
