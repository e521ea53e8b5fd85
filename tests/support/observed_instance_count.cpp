/*
 * Reads the instance count by making a post of its own and taking the value from before it.
 */
#include "observed_instance_count.h"

#include <variant>

#include "core/instance_count.h"
#include "platform/instance_posts.h"

namespace disktest::testing {

std::int32_t ObservedInstanceCount(platform::Host& host) {
  platform::PostsOpening opening = platform::InstancePosts::Open(
      host.InstancePostsFolders(), InstancePostsName, InstanceCountMaximum);
  auto* posts = std::get_if<platform::InstancePosts>(&opening);
  if (posts == nullptr) return -1;
  const platform::PostResult post = posts->Post();
  const auto* previous = std::get_if<std::int32_t>(&post);
  // A result without a number is a refused post, taken as a full count.
  return previous != nullptr ? *previous : InstanceCountMaximum;
}

}  // namespace disktest::testing
