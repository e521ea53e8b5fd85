/*
 * Opens the shared posts and adds one for this instance, sorting a full count from a real failure.
 */
#include "core/instance_count.h"

#include <variant>

namespace disktest {

using platform::InstancePosts;
using platform::PostsError;

InstanceCount CountInstance(platform::Host& host) {
  InstanceCount count;
  platform::PostsOpening opening =
      InstancePosts::Open(host.InstancePostsFolders(), InstancePostsName, InstanceCountMaximum);
  if (const auto* error = std::get_if<PostsError>(&opening)) {
    count.error = *error;
    return count;
  }
  // Stored in the result before posting, since the post lasts only as long as the posts object
  // does.
  count.posts = std::move(std::get<InstancePosts>(opening));
  const platform::PostResult post = count.posts->Post();
  count.accepted = std::holds_alternative<std::int32_t>(post);
  if (!count.accepted && std::get<PostsError>(post).kind != PostsError::Kind::TooManyPosts) {
    count.error = std::get<PostsError>(post);
  }
  return count;
}

}  // namespace disktest
