// Posts shared by every process of the machine, whatever its user, session or runtime directory,
// under a name: how the instances of the tool count each other. The count is the number of live
// posts, capped at a maximum: each post is a lock that the kernel drops when its owner goes or its
// process dies, so a crashed holder stops counting at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// Why the posts could not be opened, or a post could not be made.
struct PostsError {
  enum class Kind {
    System,        // a call failed; systemError says why
    BadArguments,  // no folders, an empty name, a maximum below 1, first posts outside
                   // 0..maximum, a post of fewer than 1, or posts that were moved away
    UnsafeFolder,  // a folder that others may write to is not sticky
    NoFreeName,    // every name tried for a post's file was taken
    TooManyPosts,  // the post would pass the maximum; it is held all the same
  };
  Kind kind = Kind::System;
  int systemError = 0;  // errno, for Kind::System
};

class InstancePosts;
using PostsOpening = std::variant<InstancePosts, PostsError>;
// The count before a post, capped at the maximum, or why the post was refused.
using PostResult = std::variant<std::int32_t, PostsError>;

// The posts of one name as this owner sees them; the owner's own posts are taken back when it
// goes. Safe to share between threads.
class InstancePosts {
 public:
  // Opens the posts of name in folders (see MachinePostsFolders) with maximum as this owner's
  // maximum. When no post of the name is live anywhere, the owner makes firstPosts posts of its
  // own; otherwise the count stays as it is.
  static PostsOpening Open(const std::vector<std::string>& folders, std::string_view name,
                           std::int32_t maximum, std::int32_t firstPosts = 0);

  InstancePosts(InstancePosts&&) noexcept;
  InstancePosts& operator=(InstancePosts&&) noexcept;
  ~InstancePosts();

  // Whether a post of another owner was live when these were opened.
  bool Existed() const { return existed_; }

  // Makes count posts of this owner. Refused with TooManyPosts when that would pass the maximum:
  // the count shown stays at the maximum, but the posts are held all the same until they are
  // taken back or the owner goes, so that the count equals the live holders again once others go.
  PostResult Post(std::int32_t count = 1);

  // Takes back one of this owner's posts, waiting up to wait for one to be made: false when it
  // held none in time, or when these posts were moved away.
  bool TakeBack(std::chrono::milliseconds wait = {});

  // The folders, the name and this owner's posts, behind a pointer so that the posts can move.
  class State;

 private:
  InstancePosts(std::unique_ptr<State> state, bool existed);

  std::unique_ptr<State> state_;
  bool existed_ = false;
};

// The folders of the machine's posts' files: the one that a test build of the programs names
// (TestPostsFolder), else /dev/shm and /run/lock, those of the two that root owns and that are
// sticky. The folders are opened without following links; every owner reads all of them and
// posts in the first that takes the post, so an instance whose first folder was filled up is
// still counted. A folder that others may write to must be sticky, so that nobody removes another
// user's post.
std::vector<std::string> MachinePostsFolders();

// The folder that a test build names for its posts, or null: the shipped programs' unit gives
// null, the test builds' stand-in the environment variable TestPostsFolderVariable. Provided by
// the restart units, so no shipped program can be pointed elsewhere.
const char* TestPostsFolder();

inline constexpr const char* TestPostsFolderVariable = "DISKTEST_TEST_SEMAPHORE_FOLDER";

}  // namespace platform
