/*
 * Reduces posts and restart errors to an ErrorKind first, then takes the number or text from that
 * kind, so for a posts error both describe the same kind.
 */
#include "platform/error_texts.h"

#include "platform/system_error.h"

namespace platform {
namespace {

ErrorKind KindOf(const RestartError& error) {
  switch (error.kind) {
    case RestartError::Kind::NotPermitted: return ErrorKind::NotAllAssigned;
    case RestartError::Kind::NoCommand: return ErrorKind::NotSupported;
  }
  // Reached by any kind the switch does not name, so the caller still gets a text.
  return ErrorKind::DeviceFailure;
}

ErrorKind KindOf(const PostsError& error) {
  switch (error.kind) {
    // Only this kind reads systemError, an errno; the others map to a fixed kind.
    case PostsError::Kind::System: return ErrorOfErrno(error.systemError).kind;
    case PostsError::Kind::BadArguments: return ErrorKind::BadParameter;
    case PostsError::Kind::UnsafeFolder: return ErrorKind::AccessDenied;
    case PostsError::Kind::NoFreeName: return ErrorKind::FileExists;
    case PostsError::Kind::TooManyPosts: return ErrorKind::TooManyPosts;
  }
  return ErrorKind::DeviceFailure;
}

}  // namespace

std::uint32_t ErrorNumber(const PostsError& error) { return ErrorNumber(KindOf(error)); }

// Every kind has a text.
std::string ErrorText(const PostsError& error) { return KindText(KindOf(error)); }

std::string ErrorText(const RestartError& error) { return KindText(KindOf(error)); }

}  // namespace platform
