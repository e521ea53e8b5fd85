/*
 * Sorts errno values into the program's error kinds through one switch, many to one, and hands
 * back the kind together with the untouched number. ENOSPC and EDQUOT both become DiskFull, yet a
 * caller can still tell them apart by the number.
 */
#include <cerrno>

#include "platform/system_error.h"

namespace platform {
namespace {

ErrorKind KindOfErrno(int errnoValue) {
  switch (errnoValue) {
    case 0: return ErrorKind::None;
    case ENOENT: return ErrorKind::FileNotFound;
    case ENOTDIR: return ErrorKind::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return ErrorKind::AccessDenied;
    case EROFS: return ErrorKind::WriteProtected;
    case EBADF: return ErrorKind::NotOpen;
    case ENOMEM: return ErrorKind::OutOfMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorKind::DiskFull;
    case EINVAL:
    case EOVERFLOW: return ErrorKind::BadParameter;
    case EMFILE:
    case ENFILE: return ErrorKind::TooManyOpenFiles;
    case ENAMETOOLONG: return ErrorKind::NameTooLong;
    case ELOOP: return ErrorKind::NameUnresolved;
    case EBUSY:
    case ETXTBSY: return ErrorKind::Busy;
    case EEXIST: return ErrorKind::AlreadyExists;
    case ENOTTY:
    case ENOSYS: return ErrorKind::NotForThisObject;
    // ENOTSUP has the same value on Linux, so a case of its own would be a duplicate label and not
    // compile.
    case EOPNOTSUPP: return ErrorKind::NotSupported;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return ErrorKind::NotReady;
    case EIO: return ErrorKind::IoDeviceError;
    // EINTR and EAGAIN also end here, so a caller that means to retry or wait has to test for them
    // before converting.
    default: return ErrorKind::DeviceFailure;
  }
}

}  // namespace

SystemError ErrorOfErrno(int errnoValue) { return {KindOfErrno(errnoValue), errnoValue}; }

}  // namespace platform
