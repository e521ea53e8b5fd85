/*
 * Turns errors into text by way of a Windows error number: the kind picks the number, and the
 * number picks the sentence. A PostsError of kind System has its errno translated; the other kinds
 * map to fixed numbers.
 */
#include "platform/error_texts.h"

#include "platform/linux/last_error.h"
#include "platform/system_error.h"
#include "platform/win_api.h"

namespace platform {
namespace {

// Every code given here has a text.
std::string TextOfNumber(std::uint32_t number) {
  // A number without a text still gives a readable line: 1234 would become "System error 1234."
  return NumberText(number).value_or("System error " + std::to_string(number) + ".");
}

std::uint32_t NumberOf(const RestartError& error) {
  switch (error.kind) {
    case RestartError::Kind::NotPermitted: return win::ERROR_NOT_ALL_ASSIGNED;
    case RestartError::Kind::NoCommand: return win::ERROR_NOT_SUPPORTED;
  }
  // Reached only when kind matches no case. The switch has no default, so compilers can warn when
  // an enumerator is added but not mapped.
  return win::ERROR_GEN_FAILURE;
}

}  // namespace

std::uint32_t ErrorNumber(const PostsError& error) {
  switch (error.kind) {
    case PostsError::Kind::System: return linux_host::ErrorFromErrno(error.systemError);
    case PostsError::Kind::BadArguments: return win::ERROR_INVALID_PARAMETER;
    case PostsError::Kind::UnsafeFolder: return win::ERROR_ACCESS_DENIED;
    case PostsError::Kind::NoFreeName: return win::ERROR_FILE_EXISTS;
    case PostsError::Kind::TooManyPosts: return win::ERROR_TOO_MANY_POSTS;
  }
  return win::ERROR_GEN_FAILURE;
}

std::string ErrorText(const PostsError& error) { return TextOfNumber(ErrorNumber(error)); }

std::string ErrorText(const RestartError& error) { return TextOfNumber(NumberOf(error)); }

}  // namespace platform
