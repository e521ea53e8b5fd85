// The words and numbers by which the tool shows the errors of the instance posts and of the
// restart, the same that its boxes and lines have always given for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/instance_posts.h"
#include "platform/machine_restart.h"

namespace platform {

// The number that "system error N" names.
std::uint32_t ErrorNumber(const PostsError& error);

// The text as a box shows it, ending with a line break ("\r\n").
std::string ErrorText(const PostsError& error);
std::string ErrorText(const RestartError& error);

}  // namespace platform
